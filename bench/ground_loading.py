#!/usr/bin/env python3
"""What couverture's runs cost as a user times them, whole runs from data/:
the start of `couverture --help` and of `couverture points` of 3 mobiles on
the plane against liaison's on the sample session (wall time and peak
resident memory); the flat map of 2000 x 2000 cells on 1 and 4 threads;
the relief's ITM map of the README on 1, 4 and all threads.  With a second
build folder (another commit's), its runs are interleaved with this one's
and shown beside them.  Medians of RUNS runs (starts: 10 times as many).

usage: ground_loading.py BUILD_FOLDER [OTHER_BUILD_FOLDER] [RUNS]
(BUILD_FOLDER holds src/liaison, src/couverture and bench/peak_rss)"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(SOURCE, "data")
SESSION = os.path.join(SOURCE, "tests", "transcripts", "exemple.in")


def timed(command):
    """Wall time of one run, its standard streams to /dev/null."""
    with open(SESSION, "rb") as session, open(os.devnull, "wb") as null:
        start = time.perf_counter()
        subprocess.run(command, stdin=session, stdout=null, stderr=null, cwd=DATA, check=True)
        return time.perf_counter() - start


def peak_kib(peak_rss, command):
    with open(SESSION, "rb") as session:
        done = subprocess.run([peak_rss] + command, stdin=session, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, cwd=DATA, check=True)
    return int(done.stderr.decode().split("peak_rss_kib")[-1])


def medians(commands, runs):
    """The median wall time of each command, their runs interleaved."""
    times = [[] for _ in commands]
    for _ in range(runs):
        for i, command in enumerate(commands):
            times[i].append(timed(command))
    return [statistics.median(t) for t in times]


def main():
    builds = [os.path.abspath(b) for b in sys.argv[1:] if not b.isdigit()]
    runs = next((int(a) for a in sys.argv[1:] if a.isdigit()), 5)
    peak_rss = os.path.join(builds[0], "bench", "peak_rss")
    liaison = [os.path.join(builds[0], "src", "liaison")]

    def couverture(build):
        return os.path.join(build, "src", "couverture")

    print(f"start, medians of {10 * runs} runs; peak resident memory")
    for build in builds:
        starts = [liaison, [couverture(build), "--help"],
                  [couverture(build), "points", "trois_secteurs.txt", "mobiles.txt"]]
        walls = medians(starts, 10 * runs)
        for command, wall in zip(starts, walls):
            name = " ".join(os.path.basename(command[0]) if i == 0 else c
                            for i, c in enumerate(command))
            print(f"  {build}: {name}: {wall * 1000:.1f} ms ({wall / walls[0]:.2f} x liaison), "
                  f"{peak_kib(peak_rss, command) / 1024:.1f} MiB")

    with tempfile.TemporaryDirectory() as folder:
        svg = os.path.join(folder, "carte.svg")
        flat = ["carte", "trois_secteurs.txt", "-o", svg, "--zone", "-5,5,-5,5", "--pas", "0.005"]
        relief = ["carte", "sites_terrain.txt", "--geo", "--terrain", "relief.tif", "-o", svg,
                  "--zone", "-6,18,-24,10", "--pas", "0.05", "--z", "0.0015", "--seuil", "-80",
                  "--arriere", "azimut", "--modele", "itm"]
        for name, args, threads in (("flat map 2000 x 2000", flat, ["1", "4"]),
                                    ("relief ITM map 480 x 680", relief, ["1", "4", None])):
            print(f"{name}, medians of {runs} runs")
            commands = [[couverture(b)] + args + (["--fils", n] if n else [])
                        for b in builds for n in threads]
            walls = medians(commands, runs)
            for b, build in enumerate(builds):
                own = walls[b * len(threads):(b + 1) * len(threads)]
                shown = ", ".join(f"{n or 'all'} threads {w:.3f} s ({own[0] / w:.2f} x)"
                                  for n, w in zip(threads, own))
                print(f"  {build}: {shown}")


if __name__ == "__main__":
    main()
