#!/usr/bin/env python3
"""carte's time with many spread antennas, with and without --portee: masts
of three sectors at random over a square of the plane (free space), the
map of a zone in its middle, each run on one thread.  Without reach every
cell computes every antenna; with it, through the grid index, only those
in reach, about pi r^2 over the square's area of them.  Medians of RUNS
runs, interleaved.

With --relief, the same over data/relief.tif under ITM: masts at random
over its 24 x 34 km, the map of the whole at 0.2 km, reach 5 km.

usage: reach_bench.py BUILD_FOLDER [MASTS] [RUNS] [--relief]
(BUILD_FOLDER holds src/couverture)"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIDE = 300      # km, the square the masts stand in
ZONE = 100      # km, the map's zone, centred
STEP = 0.25     # km: 400 x 400 cells
REACH = 30      # km


# On the relief: its extent in the frame of its first site (the README's
# zone), the reach and step of a map over it.
RELIEF_ZONE = (-6, 18, -24, 10)
RELIEF_ORIGIN = "45.2333,5.0917"
RELIEF_REACH = 5
RELIEF_STEP = 0.2


def sites(masts, seed=29, box=(-SIDE / 2, SIDE / 2, -SIDE / 2, SIDE / 2)):
    """A mast's three sectors a line each, 120 degrees apart."""
    spread = random.Random(seed)
    lines = []
    for _ in range(masts):
        x, y = spread.uniform(box[0], box[1]), spread.uniform(box[2], box[3])
        first = spread.uniform(0, 120)
        for k in range(3):
            lines.append(f"{x:.3f} {y:.3f} 0.03 {first + 120 * k:.1f} -2 900 20 3 exemple 1\n")
    return "".join(lines)


def timed(command):
    start = time.perf_counter()
    done = subprocess.run(command, capture_output=True, check=True)
    return time.perf_counter() - start, done.stdout.decode()


def main():
    relief = "--relief" in sys.argv
    args = [arg for arg in sys.argv[1:] if arg != "--relief"]
    build = args[0]
    masts = int(args[1]) if len(args) > 1 else (30 if relief else 300)
    runs = int(args[2]) if len(args) > 2 else 3
    couverture = os.path.join(build, "src", "couverture")
    if relief:
        return relief_bench(couverture, masts, runs)
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(SOURCE, "data", "exemple.txt"), "rb") as f:
            pattern = f.read()
        with open(os.path.join(folder, "exemple.txt"), "wb") as f:
            f.write(pattern)
        path = os.path.join(folder, "sites.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(sites(masts))
        half = ZONE / 2
        base = [couverture, "carte", path, "-o", os.path.join(folder, "m.svg"), "--zone",
                f"{-half},{half},{-half},{half}", "--pas", str(STEP), "--z", "0.0015", "--fils", "1"]
        # The same run on a map of one cell: what reading the antennas and
        # drawing them costs, whatever the cells.
        fixed = [word if word != str(STEP) else str(ZONE) for word in base]
        commands = {"every antenna": base, f"--portee {REACH}": base + ["--portee", str(REACH)],
                    "one cell": fixed}
        times = {name: [] for name in commands}
        summaries = {}
        for _ in range(runs):
            for name, command in commands.items():
                seconds, summaries[name] = timed(command)
                times[name].append(seconds)
    cells = round(ZONE / STEP) ** 2
    antennas = 3 * masts
    print(f"{antennas} antennas ({masts} masts) over {SIDE} x {SIDE} km, a map of {cells} cells "
          f"({ZONE} x {ZONE} km at {STEP} km), one thread, median of {runs}:")
    fixed = statistics.median(times.pop("one cell"))
    print(f"  {'one cell':16} {fixed:8.3f} s  (reading and drawing the antennas)")
    net = {}
    for name, seconds in times.items():
        median = statistics.median(seconds)
        net[name] = median - fixed
        print(f"  {name:16} {median:8.3f} s, the cells {net[name]:7.3f} s: "
              f"{net[name] / (cells * antennas) * 1e9:6.2f} ns per cell and antenna")
    whole, reach = times["every antenna"], times[f"--portee {REACH}"]
    print(f"  with reach: {statistics.median(whole) / statistics.median(reach):.1f} times faster "
          f"in all, {net['every antenna'] / net[f'--portee {REACH}']:.1f} times on the cells")
    for line in summaries[f"--portee {REACH}"].splitlines()[1:3]:
        print("  " + line)


def relief_bench(couverture, masts, runs):
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(os.path.join(SOURCE, "data", "exemple.txt"), folder)
        path = os.path.join(folder, "sites.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(sites(masts, box=RELIEF_ZONE))
        zone = ",".join(str(v) for v in RELIEF_ZONE)
        base = [couverture, "carte", path, "-o", os.path.join(folder, "m.svg"), "--origine",
                RELIEF_ORIGIN, "--terrain", os.path.join(SOURCE, "data", "relief.tif"), "--modele",
                "itm", "--zone", zone, "--pas", str(RELIEF_STEP), "--z", "0.0015", "--fils", "1"]
        commands = {"every antenna": base,
                    f"--portee {RELIEF_REACH}": base + ["--portee", str(RELIEF_REACH)]}
        times = {name: [] for name in commands}
        for _ in range(runs):
            for name, command in commands.items():
                times[name].append(timed(command)[0])
    print(f"{3 * masts} antennas ({masts} masts) on the relief, ITM, one thread, median of {runs}:")
    for name, seconds in times.items():
        print(f"  {name:16} {statistics.median(seconds):8.3f} s")
    ratio = statistics.median(times["every antenna"]) / statistics.median(times[f"--portee {RELIEF_REACH}"])
    print(f"  with reach: {ratio:.1f} times faster")


if __name__ == "__main__":
    main()
