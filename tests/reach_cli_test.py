#!/usr/bin/env python3
"""--portee through the real couverture: the cells a map leaves "hors de
portee" are those farther than the reach from every antenna, counted apart
from the undefined ones; within reach a cell is the map's without the
option; the GeoTIFF has NaN there; the pictures draw those cells in a
class of their own, named in the key, and the KML's overlay leaves them
transparent; points leaves the rows beyond reach
undefined and --meilleure picks among those in reach; a reach that is not
a positive number is a usage error of each command.  (With an interpreter
that imports osgeo.)"""
import math
import os
import shutil
import sys

from osgeo import gdal

from cli_support import Checks, Folder, float32, run

# A weak antenna at the origin (10 W), a strong one (1000 W) 5 km east of it (exemple's
# antenna 4, the same in every direction).
SITES = """0 0 0.03 0 0 900 10 0 exemple 4
5 0 0.03 0 0 900 1000 0 exemple 4
"""
MOBILES = "1 0 0.0015\n4.5 0.5 0.0015\n2.5 3 0.0015\n"
REACH = 1.01  # km: no cell centre of the grids below lies at that distance


def summary_lines(text):
    return text.decode().splitlines()


def grid_rows(path):
    """The cells of carte's --grille: (x, y) -> (antenna, power text)."""
    with open(path, encoding="utf-8") as f:
        rows = [line.rstrip("\r\n").split(",") for line in f][1:]
    return {(float32(r[0]), float32(r[1])): (r[2], r[3]) for r in rows}


def check_map(check, couverture, folder):
    common = [couverture, "carte", folder.path("sites.txt"), "--zone", "-2,7,-2,2", "--pas", "0.1",
              "--z", "0.0015", "--fils", "3"]
    whole = run(common + ["-o", folder.path("a.svg"), "--grille", folder.path("a.csv")])
    reach = run(common + ["-o", folder.path("b.svg"), "--grille", folder.path("b.csv"),
                          "--portee", str(REACH)])
    check(whole.returncode == 0 and reach.returncode == 0, f"carte: {whole.stderr} {reach.stderr}")
    cells, kept = grid_rows(folder.path("a.csv")), grid_rows(folder.path("b.csv"))
    beyond = 0
    for (x, y), cell in kept.items():
        near = [a for a, (ax, ay) in enumerate([(0, 0), (5, 0)], 1)
                if math.hypot(x - ax, y - ay) <= REACH]
        if not near:
            beyond += 1
            check(cell == ("0", "indefini"), f"({x}, {y}) beyond reach: {cell}")
        elif len(near) == 1:
            # One antenna in reach: its own power, whoever serves the
            # cell without reach.
            check(cell[0] == str(near[0]), f"({x}, {y}) served by {cell}, in reach of {near}")
        if near and cells[(x, y)][0] == cell[0]:
            check(cells[(x, y)] == cell, f"({x}, {y}): {cells[(x, y)]} without reach, {cell}")
    # 90 x 40 cells; two discs of about pi / 0.01 = 314 cells each.
    check(len(kept) == 3600 and 2900 < beyond < 3050, f"{len(kept)} cells, {beyond} beyond")
    lines, plain = summary_lines(reach.stdout), summary_lines(whole.stdout)
    check(lines[1:3] == ["Cellules indefinies : 0", f"Cellules hors de portee : {beyond}"],
          f"summary with reach: {lines}")
    check(plain[1] == "Cellules indefinies : 0" and not any("portee" in l for l in plain),
          f"summary without reach: {plain}")
    # A reach beyond the zone: the summary without it, and none beyond.
    far = run(common + ["-o", folder.path("c.svg"), "--portee", "100"])
    check(summary_lines(far.stdout) == plain[:2] + ["Cellules hors de portee : 0"] + plain[2:],
          f"summary with a reach beyond the zone: {far.stdout}")
    # No antenna reaches any cell: no power, every cell beyond.
    none = run([couverture, "carte", folder.path("sites.txt"), "--zone", "20,21,20,21", "--pas",
                "0.5", "-o", folder.path("d.svg"), "--portee", "1"])
    check(summary_lines(none.stdout)[1:4] == ["Cellules indefinies : 0", "Cellules hors de portee : 4",
                                              "Puissance : indefinie dans toutes les cellules"],
          f"a zone beyond reach: {none.stdout}")


def check_pictures(check, couverture, folder):
    """The PNG: the cells beyond reach (of the CSV) in a class of their own,
    past the ten of a map without reach, of a colour no other class has;
    every other cell in the class of the map without reach where the same
    antenna serves it.  The SVG's key names the class, and the KML's
    overlay leaves it transparent."""
    common = [couverture, "carte", folder.path("sites.txt"), "--zone", "-2,7,-2,2", "--pas", "0.1",
              "--z", "0.0015", "--origine", "45,5"]
    for name, extra in (("p", []), ("q", ["--portee", str(REACH)])):
        done = run(common + ["-o", folder.path(f"{name}.svg"), "--png", folder.path(f"{name}.png"),
                             "--grille", folder.path(f"{name}.csv"), "--kml",
                             folder.path(f"{name}.kml")] + extra)
        check(done.returncode == 0, f"carte {extra}: {done.stderr}")
    def classes(name):
        raster = gdal.Open(folder.path(f"{name}.png"))
        table = raster.GetRasterBand(1).GetColorTable()
        colours = [table.GetColorEntry(i)[:3] for i in range(table.GetCount())]
        return raster.GetRasterBand(1).ReadAsArray(), colours
    plain, plain_colours = classes("p")
    kept, colours = classes("q")
    check(len(plain_colours) == 10 and colours[:10] == plain_colours and len(colours) == 11
          and colours[10] not in plain_colours, f"palettes {plain_colours} and {colours}")
    cells, whole = grid_rows(folder.path("q.csv")), grid_rows(folder.path("p.csv"))
    wrong = 0
    for row in range(kept.shape[0]):
        for column in range(kept.shape[1]):
            x, y = float32(-2 + (column + 0.5) * 0.1), float32(2 - (row + 0.5) * 0.1)
            beyond = cells[(x, y)] == ("0", "indefini")
            index = int(kept[row, column])
            if beyond != (index == 10) or (
                    not beyond and cells[(x, y)] == whole[(x, y)] and index != plain[row, column]):
                wrong += 1
    check(wrong == 0, f"{wrong} cells of the PNG in a class that does not match the CSV")
    for name, named in (("p", False), ("q", True)):
        with open(folder.path(f"{name}.svg"), encoding="utf-8") as f:
            svg = f.read()
        check(("hors de portee" in svg) == named, f"{name}.svg names the cells beyond reach: {not named}")
    overlay = gdal.Open(folder.path("q_carte.png"))
    check(overlay is not None and overlay.GetRasterBand(1).GetColorTable().GetColorEntry(10)[3] == 0,
          "the KML's overlay draws the cells beyond reach")


def check_geotiff(check, couverture, folder):
    """The GeoTIFF: NaN in the cells beyond reach, the grid's power in the
    others, row by row from the top."""
    done = run([couverture, "carte", folder.path("sites.txt"), "--zone", "-2,7,-2,2", "--pas", "0.1",
                "--z", "0.0015", "--portee", str(REACH), "--origine", "45,5", "-o", folder.path("g.svg"),
                "--geotiff", folder.path("g.tif"), "--grille", folder.path("g.csv")])
    check(done.returncode == 0, f"carte --geotiff: {done.stderr}")
    with open(folder.path("g.csv"), encoding="utf-8") as f:
        powers = [line.rstrip("\r\n").split(",")[3] for line in f][1:]
    tif = gdal.Open(folder.path("g.tif"))  # held: its band lives only as long
    pixels = [value for row in tif.GetRasterBand(1).ReadAsArray().tolist() for value in row]
    check(len(pixels) == len(powers) == 3600, f"{len(pixels)} pixels, {len(powers)} cells")
    nan = 0
    for k, (pixel, power) in enumerate(zip(pixels, powers)):
        if power == "indefini":
            nan += 1
            check(math.isnan(pixel), f"cell {k} beyond reach: {pixel}")
        else:
            check(pixel == float32(power), f"cell {k}: {pixel}, {power} in the grid")
    beyond = [l for l in done.stdout.decode().splitlines() if l.startswith("Cellules hors de portee")]
    check(beyond == [f"Cellules hors de portee : {nan}"], f"{nan} NaN, {beyond}")


def check_points(check, couverture, folder):
    args = [couverture, "points", folder.path("sites.txt"), folder.path("mobiles.txt")]
    whole = run(args).stdout.decode().splitlines()
    reach = run(args + ["--portee", "1.5"]).stdout.decode().splitlines()
    check(len(whole) == 7 and len(reach) == 7 and whole[0] == reach[0], f"points: {whole} {reach}")
    # Mobile 1 is 1 km from antenna 1, 4 from 2; mobile 2 0.71 km from
    # antenna 2; mobile 3 in reach of neither.
    within = {(1, 1), (2, 2)}
    for row, plain in zip(reach[1:], whole[1:]):
        fields = row.split(",")
        pair = (int(fields[0]), int(fields[4]))
        if pair in within:
            check(row == plain, f"in reach: {row}, {plain} without reach")
        else:
            check(fields[:5] == plain.split(",")[:5] and fields[5:] == ["indefini"] * 5,
                  f"beyond reach: {row}")
    best = run(args + ["--meilleure"]).stdout.decode().splitlines()
    best_reach = run(args + ["--meilleure", "--portee", "1.5"]).stdout.decode().splitlines()
    check(best[1].split(",")[4] == "2", f"mobile 1's best without reach: {best}")
    check(best_reach[1] == whole[1] and best_reach[2] == whole[4], f"the best in reach: {best_reach}")


def check_refusals(check, couverture, folder):
    sites = folder.path("sites.txt")
    calls = {"carte": [couverture, "carte", sites, "-o", folder.path("e.svg")],
             "points": [couverture, "points", sites, "--mobile", "1,0,0"],
             "serve": [couverture, "serve", sites, "--port", "0"]}
    for command, args in calls.items():
        for typed in ["0", "-3", "x", "inf", "nan", "1e999", ""]:
            done = run(args + ["--portee", typed], timeout=30)
            first = done.stderr.decode().splitlines()[:1]
            check(done.returncode == 2 and first == [f"couverture: --portee : nombre positif attendu, « {typed} » lu"]
                  and done.stdout == b"", f"{command} --portee {typed!r}: {done.returncode} {done.stderr}")
    check(not os.path.exists(folder.path("e.svg")), "a refused carte wrote its map")


def main():
    gdal.UseExceptions()
    couverture, source = sys.argv[1:3]
    check = Checks("reach_cli")
    with Folder() as folder:
        shutil.copy(os.path.join(source, "data", "exemple.txt"), folder.path("exemple.txt"))
        with open(folder.path("sites.txt"), "w", encoding="utf-8") as f:
            f.write(SITES)
        with open(folder.path("mobiles.txt"), "w", encoding="utf-8") as f:
            f.write(MOBILES)
        check_map(check, couverture, folder)
        check_geotiff(check, couverture, folder)
        check_pictures(check, couverture, folder)
        check_points(check, couverture, folder)
        check_refusals(check, couverture, folder)
    return check.verdict()


if __name__ == "__main__":
    sys.exit(main())
