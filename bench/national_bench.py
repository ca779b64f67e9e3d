#!/usr/bin/env python3
"""A national network on one machine: 1,000 masts of three sectors at
random over a generated 3" DEM of 300 x 300 km, ITM, reach 30 km.  carte's
time with --portee and its grid index, against the same cells computed
without the index (every antenna for every cell), timed on a smaller zone
in the middle and scaled per cell; the share of the pairs that reach
leaves, counted from the masts' positions.  Each map's fixed cost (reading
the sites and the DEM, drawing), a map of one cell of the same zone, is
taken off before scaling.

The DEM is written into a temporary folder with GDAL's bindings (Float32
GeoTIFF, EPSG:4326): a cumulative noise relief, octaves of random values
on coarser lattices, bilinearly interpolated, each half the amplitude of
the one before.  (With an interpreter that imports osgeo and numpy.)

usage: national_bench.py BUILD_FOLDER [THREADS] [RUNS]
(BUILD_FOLDER holds src/couverture)"""
import math
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy
from osgeo import gdal, osr

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ORIGIN = (46.0, 2.0)     # degrees, the frame's centre and the DEM's
HALF = 150               # km: the DEM covers +-HALF of the frame in x and y
MASTS = 1000
SPREAD = 149             # km: the masts stand within +-SPREAD
REACH = 30               # km
STEP = 0.5               # km, the maps' cells
ZONE = 40                # km: the map with reach covers +-ZONE, 160 x 160 cells
SMALL = 3                # km: the map without the index covers +-SMALL, 12 x 12 cells
ARC_SECONDS = 3
KM_PER_DEGREE = 111.2    # of latitude, about
OCTAVES = 9              # from a lattice of 2 x 2 cells to one of 512 x 512
TOP = 900.0              # m, the first octave's amplitude


def lattice(size, cells):
    """Weights (size x cells + 1) that interpolate a lattice of cells linearly over size samples."""
    at = numpy.linspace(0, cells, size)
    low = numpy.minimum(numpy.floor(at).astype(int), cells - 1)
    weights = numpy.zeros((size, cells + 1))
    rows = numpy.arange(size)
    weights[rows, low] = 1 - (at - low)
    weights[rows, low + 1] = at - low
    return weights


def relief(rows, columns, seed=29):
    """Cumulative noise: OCTAVES lattices of random heights, each twice as fine and half as high."""
    spread = numpy.random.default_rng(seed)
    heights = numpy.full((rows, columns), 200.0)
    for octave in range(OCTAVES):
        cells = 2 << octave
        coarse = spread.uniform(0, TOP / (1 << octave), (cells + 1, cells + 1))
        heights += lattice(rows, cells) @ coarse @ lattice(columns, cells).T
    return heights.astype(numpy.float32)


def write_dem(path):
    """The DEM over +-HALF km around ORIGIN, wide enough in longitude at its north edge."""
    lat_half = HALF / KM_PER_DEGREE + 0.02
    north = ORIGIN[0] + lat_half
    lon_half = HALF / (KM_PER_DEGREE * math.cos(math.radians(north))) + 0.02
    per_degree = 3600 // ARC_SECONDS
    rows, columns = round(2 * lat_half * per_degree), round(2 * lon_half * per_degree)
    dataset = gdal.GetDriverByName("GTiff").Create(path, columns, rows, 1, gdal.GDT_Float32,
                                                   ["TILED=YES"])
    dataset.SetGeoTransform((ORIGIN[1] - lon_half, 1 / per_degree, 0, north, 0, -1 / per_degree))
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    dataset.SetProjection(srs.ExportToWkt())
    dataset.GetRasterBand(1).WriteArray(relief(rows, columns))
    dataset = None
    return rows, columns


def masts(seed=29):
    spread = random.Random(seed)
    return [(spread.uniform(-SPREAD, SPREAD), spread.uniform(-SPREAD, SPREAD), spread.uniform(0, 119.9))
            for _ in range(MASTS)]


def sites_text(placed):
    return "".join(f"{x:.3f} {y:.3f} 0.03 {first + 120 * k:.1f} -2 900 20 3 exemple 1\n"
                   for x, y, first in placed for k in range(3))


def share_in_reach(placed, half):
    """The share of the (cell, antenna) pairs of the +-half zone within REACH."""
    centres = -half + STEP * (numpy.arange(round(2 * half / STEP)) + 0.5)
    x, y = numpy.meshgrid(centres, centres)
    inside = 0
    for mx, my, _ in placed:
        inside += numpy.count_nonzero((x - mx) ** 2 + (y - my) ** 2 <= REACH ** 2)
    return inside / (x.size * len(placed))


def timed(command):
    """The run's elapsed time and its processor time (user and system, every thread), s."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(command, capture_output=True)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)}: {done.stderr.decode()}")
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return elapsed, after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime


def main():
    build = sys.argv[1]
    threads = sys.argv[2] if len(sys.argv) > 2 else "4"
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    couverture = os.path.join(build, "src", "couverture")
    with tempfile.TemporaryDirectory() as folder:
        start = time.perf_counter()
        dem = os.path.join(folder, "relief.tif")
        rows, columns = write_dem(dem)
        print(f"DEM: {columns} x {rows} samples of {ARC_SECONDS}\" (Float32), "
              f"{time.perf_counter() - start:.1f} s to generate")
        shutil.copy(os.path.join(SOURCE, "data", "exemple.txt"), folder)
        placed = masts()
        path = os.path.join(folder, "sites.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(sites_text(placed))
        base = [couverture, "carte", path, "-o", os.path.join(folder, "m.svg"), "--origine",
                f"{ORIGIN[0]},{ORIGIN[1]}", "--terrain", dem, "--modele", "itm", "--z", "0.0015",
                "--fils", threads]

        def zone(half, step=STEP):
            return ["--zone", f"{-half},{half},{-half},{half}", "--pas", str(step)]

        commands = {"reach": base + zone(ZONE) + ["--portee", str(REACH)],
                    "reach, one cell": base + zone(ZONE, 2 * ZONE) + ["--portee", str(REACH)],
                    "no index": base + zone(SMALL),
                    "no index, one cell": base + zone(SMALL, 2 * SMALL)}
        times = {name: [] for name in commands}
        for _ in range(runs):
            for name, command in commands.items():
                times[name].append(timed(command))
    cells, small = round(2 * ZONE / STEP) ** 2, round(2 * SMALL / STEP) ** 2
    print(f"{3 * MASTS} antennas ({MASTS} masts) over {2 * HALF} x {2 * HALF} km, ITM, "
          f"reach {REACH} km, cells of {STEP} km, {threads} threads, median of {runs}, "
          f"elapsed (processor):")
    for name in commands:
        print(f"  {name:20} {statistics.median(w for w, _ in times[name]):8.3f} s "
              f"({statistics.median(c for _, c in times[name]):.3f} s)")
    print(f"  pairs left by reach: {100 * share_in_reach(placed, ZONE):.2f} %")
    for kind, index in (("elapsed", 0), ("processor", 1)):
        median = {name: statistics.median(t[index] for t in times[name]) for name in commands}
        # The map of one cell computes one of them.
        per_cell_reach = (median["reach"] - median["reach, one cell"]) / (cells - 1)
        per_cell_all = (median["no index"] - median["no index, one cell"]) / (small - 1)
        print(f"  {kind}: with reach {per_cell_reach * 1e3:.3f} ms a cell ({cells} cells), "
              f"without the index {per_cell_all * 1e3:.3f} ms ({small} cells): "
              f"{per_cell_all / per_cell_reach:.1f} times faster per cell; the {cells} cells "
              f"without the index {per_cell_all * cells:.1f} s, with it "
              f"{median['reach'] - median['reach, one cell']:.2f} s")


if __name__ == "__main__":
    main()
