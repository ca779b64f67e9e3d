#!/usr/bin/env python3
"""carte's time for a mast of three sectors, whose paths the sectors share
(one place, height and frequency), against the same three sectors a metre
apart, where each works its own: on the relief under ITM (the README's
480 x 680 cells of data/relief.tif) and on the plane in free space
(2000 x 2000 cells), each run on one thread.  A map of one sector, and one
of a single cell (what reading the inputs and drawing cost, whatever the
cells), beside them.  Medians of RUNS runs, interleaved, of the processor
time that each run took (user and system: on one thread, its time on a
quiet machine, and steadier than the elapsed time on a loaded one), the
elapsed time beside it.

usage: shared_paths_bench.py BUILD_FOLDER [RUNS]
(BUILD_FOLDER holds src/couverture)"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
AZIMUTHS = (0, 120, 240)
# The north-west hill of data/sites_terrain.txt, in latitude and longitude.
RELIEF_MAST = (45.2333, 5.0917)
RELIEF_APART = 0.00001   # degrees of latitude: about 1.1 m
PLANE_APART = 0.001      # km


def sectors(x, y, apart, count=3):
    """A line a sector, 120 degrees apart; the k-th moved k * apart in its first coordinate."""
    return "".join(f"{x + k * apart:.5f} {y:.5f} 0.03 {AZIMUTHS[k]} -2 900 20 3 exemple 1\n"
                   for k in range(count))


def timed(command):
    """The run's processor time and its elapsed time, s."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, capture_output=True, check=True)
    elapsed = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime, elapsed


def bench(name, couverture, folder, base, mast, apart, one_cell, runs):
    files = {"one sector": sectors(*mast, 0, 1), "three, shared": sectors(*mast, 0),
             "three, 1 m apart": sectors(*mast, apart)}
    commands = {}
    for label, text in files.items():
        path = os.path.join(folder, label.replace(" ", "_").replace(",", "") + ".txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        commands[label] = [couverture, "carte", path] + base
    commands["one cell"] = commands["three, shared"][:3] + one_cell
    times = {label: [] for label in commands}
    for _ in range(runs):
        for label, command in commands.items():
            times[label].append(timed(command))
    median = {label: statistics.median(cpu for cpu, _ in t) for label, t in times.items()}
    print(f"{name}, one thread, median of {runs}, processor (elapsed):")
    for label, seconds in median.items():
        elapsed = statistics.median(wall for _, wall in times[label])
        print(f"  {label:18} {seconds:8.3f} s ({elapsed:.3f} s)")
    fixed = median["one cell"]
    shared, apart_s = median["three, shared"], median["three, 1 m apart"]
    print(f"  shared paths: {apart_s / shared:.2f} times faster in all, "
          f"{(apart_s - fixed) / (shared - fixed):.2f} times on the cells; three sectors cost "
          f"{(shared - fixed) / (median['one sector'] - fixed):.2f} times one")


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    couverture = os.path.join(build, "src", "couverture")
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(os.path.join(SOURCE, "data", "exemple.txt"), folder)
        svg = os.path.join(folder, "m.svg")
        relief = ["--geo", "--terrain", os.path.join(SOURCE, "data", "relief.tif"), "--modele", "itm",
                  "--z", "0.0015", "--fils", "1", "-o", svg]
        bench("relief, ITM, 480 x 680 cells", couverture, folder,
              relief + ["--zone", "-6,18,-24,10", "--pas", "0.05"], RELIEF_MAST, RELIEF_APART,
              relief + ["--zone", "-6,18,-24,10", "--pas", "34"], runs)
        plane = ["--z", "0.0015", "--fils", "1", "-o", svg]
        bench("plane, free space, 2000 x 2000 cells", couverture, folder,
              plane + ["--zone", "-10,10,-10,10", "--pas", "0.01"], (0, 0), PLANE_APART,
              plane + ["--zone", "-10,10,-10,10", "--pas", "20"], runs)


if __name__ == "__main__":
    main()
