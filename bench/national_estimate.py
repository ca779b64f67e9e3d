#!/usr/bin/env python3
"""On paper, from the measured cost of one ITM pair: a national network's
coverage map, in core-hours and in hours on 1, 10 and 100 nodes.

The pair's cost is measured on this machine: carte on one thread over
data/relief.tif under ITM, one antenna (the relief sample's first site),
the README's zone at two steps; the difference of their times over the
difference of their cells removes the start, the reading of the ground
and the writing of the outputs.  Medians of RUNS runs.

Then metropolitan France, at 50 m and 25 m, with MASTS masts spread
evenly, each reaching REACH km: a cell computes the masts within its
reach (the three sectors of a mast share its path), about
MASTS * pi * REACH^2 / AREA of them, the coast and the borders ignored
(which counts more pairs than there are).  The hours on N nodes assume
the tiles spread evenly (couverture lot on Slurm; its measured overhead
per tile is in doc/performances.md).

With --paire US, that cost per pair (in microseconds, as
bench/national_bench.py gives it: a cell's processor time with reach over
the masts in its reach) is taken instead of measured.

usage: national_estimate.py BUILD_FOLDER [RUNS] [--masts N] [--reach KM]
                            [--paire US]
(BUILD_FOLDER holds src/couverture)"""
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# km2, metropolitan France with Corsica (IGN's figure for its area).
FRANCE_AREA = 551695
CORES_PER_NODE = 15
NODES = (1, 10, 100)
STEPS_M = (50, 25)
# The relief sample's zone in the frame of its first site (the README's).
ZONE = "-6,18,-24,10"
# Two steps of one zone: 480 x 680 and 240 x 340 cells.
FINE, COARSE = 0.05, 0.1
SITE = "0 0 0.03 0 0 900 10 0 exemple.txt 1\n"


def option(name, default):
    if name in sys.argv:
        return float(sys.argv[sys.argv.index(name) + 1])
    return default


def carte_seconds(couverture, folder, step):
    command = [couverture, "carte", "site.txt", "--terrain", os.path.join(SOURCE, "data", "relief.tif"),
               "--origine", "45.2333,5.0917", "--zone", ZONE, "--pas", str(step), "--z", "0.0015",
               "--modele", "itm", "--fils", "1", "-o", "carte.svg"]
    start = time.perf_counter()
    subprocess.run(command, cwd=folder, capture_output=True, check=True)
    return time.perf_counter() - start


def cells(step):
    return round(24 / step) * round(34 / step)


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 and not sys.argv[2].startswith("--") else 5
    masts = option("--masts", 10000)
    reach = option("--reach", 30)
    given = option("--paire", None)
    per_pair = given * 1e-6 if given else measured_pair(build, runs)
    table(per_pair, masts, reach)


def measured_pair(build, runs):
    couverture = os.path.abspath(os.path.join(build, "src", "couverture"))
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "site.txt"), "w") as f:
            f.write(SITE)
        with open(os.path.join(SOURCE, "data", "exemple.txt"), "rb") as source, \
                open(os.path.join(folder, "exemple.txt"), "wb") as copy:
            copy.write(source.read())
        fine, coarse = [], []
        for _ in range(runs):  # interleaved, so that the load weighs on both
            fine.append(carte_seconds(couverture, folder, FINE))
            coarse.append(carte_seconds(couverture, folder, COARSE))
    per_pair = (statistics.median(fine) - statistics.median(coarse)) / (cells(FINE) - cells(COARSE))
    print(f"ITM pair on one core: {per_pair * 1e6:.2f} us "
          f"(carte --fils 1, {cells(FINE)} and {cells(COARSE)} cells: "
          f"{statistics.median(fine):.2f} s and {statistics.median(coarse):.2f} s, medians of {runs})")
    return per_pair


def table(per_pair, masts, reach):
    print(f"pair: {per_pair * 1e6:.2f} us")
    in_reach = masts * math.pi * reach ** 2 / FRANCE_AREA
    print(f"France, {FRANCE_AREA} km2, {masts:.0f} masts of {reach:g} km reach: "
          f"{in_reach:.1f} masts in reach of a cell")
    header = "| step | cells | pairs | core-hours | " + " | ".join(
        f"hours on {n} node{'s' if n > 1 else ''} of {CORES_PER_NODE} cores" for n in NODES) + " |"
    print(header)
    print("|" + "---|" * (4 + len(NODES)))
    for step in STEPS_M:
        count = FRANCE_AREA / (step / 1000) ** 2
        pairs = count * in_reach
        core_hours = pairs * per_pair / 3600
        hours = " | ".join(f"{core_hours / (n * CORES_PER_NODE):.2f}" for n in NODES)
        print(f"| {step} m | {count / 1e6:.0f} M | {pairs / 1e9:.1f} G | {core_hours:.1f} | {hours} |")


if __name__ == "__main__":
    main()
