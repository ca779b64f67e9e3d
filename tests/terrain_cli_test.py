#!/usr/bin/env python3
"""couverture points and carte over the ground, through the real
executable, on the analytic elevation models of
tests/terrain/make_fixtures.py: the new columns of points worked by hand on
the ridge, the budget against liaison on the same offset, ITM against
couverture itm on the pair's own profile, a map over the plateau with its
void, line of sight behind the ridge, the GeoTIFF read back by GDAL and the
KML's corners, heights of scaled, feet and -FLT_MAX-void DEMs worked by hand, the same bytes for any thread count, and bad calls and
inputs, which write nothing.

  terrain_cli_test.py COUVERTURE LIAISON SOURCE FIXTURES
  (with an interpreter that imports osgeo)
"""
import csv
import io
import math
import os
import re
import shutil
import sys
import xml.etree.ElementTree as ElementTree

from osgeo import gdal, osr

from cli_support import Checks, Folder, float32 as f32, liaison_figures, named_figures, run

gdal.UseExceptions()

check = Checks("terrain")


def shortest32(value):
    """The shortest text that reads back as the same float32."""
    value = f32(value)
    for digits in range(1, 10):
        text = "%.*g" % (digits, value)
        if f32(text) == value:
            return text
    return repr(value)


def rows(stdout):
    return list(csv.DictReader(io.StringIO(stdout.decode())))


def offset_z(ground_a, z_a, ground_m, z_m, dx, dy, k=4 / 3):
    """The vertical offset over the bulge, km, as a float32: the tops'
    difference less d^2 / (2 k a), every term in double from the floats
    typed."""
    d = math.hypot(f32(dx), f32(dy)) * 1000
    dz = (ground_m + f32(z_m) * 1000) - (ground_a + f32(z_a) * 1000) - d * d / (2 * k * 6371000)
    return f32(dz / 1000)


def near_mast(cv, liaison, folder, path, write, ridge):
    """Paths shorter than ten profile steps, on the ridge's flat ground at
    100 m west of it: an omni of 30 m at the frame's origin 45.5 N 5.45 E
    and an omni of 20 m 2 km west of it, cells of 20 m, a profile step of
    100 m.  Every cell within 100 m of the mast had a path of one
    interval, fewer than ITM's 2: no value from the mast, and the far
    omni's -50 dBm in its place.  Each is now the mast's, the ITM loss of its path
    on ten equal intervals."""
    site = write("near.txt", "0 0 0.03 0 0 900 20 3 exemple 4\n-2 0 0.02 0 0 900 10 2 exemple 4\n")
    common = ["--origine", "45.5,5.45", "--terrain", ridge, "--pas-profil", "100"]
    result = cv("carte", site, *common, "--zone", "-0.1,0.1,-0.1,0.1", "--pas", "0.02", "--z",
                "0.0015", "--modele", "itm", "-o", path("near.svg"), "--grille", path("near.csv"))
    summary = result.stdout.decode()
    check(result.returncode == 0 and
          "Cellules indefinies : 0 (dont 0 sur un vide du modele de terrain, 0 sans valeur du "
          "modele itm)\nITM : " in summary, f"near the mast: {summary!r} {result.stderr!r}")
    with open(path("near.csv")) as f:
        cells = list(csv.DictReader(f))
    check(len(cells) == 100 and all(c["antenne"] == "1" for c in cells),
          f"near the mast, the omni's cells {[c for c in cells if c['antenne'] != '1'][:3]}")
    # The cells at 14, 58 and 127 m: liaison's budget on the offset with
    # ITM's loss in place of its free-space loss, ITM on ten intervals of
    # flat ground at 100 m, 30 m and 1.5 m over it.
    for x, y in (("0.01", "-0.01"), ("0.03", "0.05"), ("-0.09", "0.09")):
        cell = next(c for c in cells if (c["x"], c["y"]) == (x, y))
        length = math.hypot(f32(x), f32(y)) * 1000
        pfl = write("near.pfl", "10, %r, %s\n" % (length / 10, ", ".join(["100"] * 11)))
        itm = named_figures(cv("itm", "--pfl", pfl, "--htx", "30", "--hrx", "1.5", "--frequence",
                               "900", "--exact").stdout)
        dz = offset_z(100, "0.03", 100, "0.0015", x, y)
        budget = liaison_figures(liaison, folder, ["0", "0", "0", "0", "0", "900", "20", "3",
                                                   "exemple", "4"], [x, y, shortest32(dz), "0", "0"])
        want = float(budget[4]) + float(budget[3]) - float(itm["affaiblissement_dB"])
        # liaison's two figures are rounded to the hundredth.
        check(abs(f32(cell["puissance_dBm"]) - want) < 0.011,
              f"cell ({x}, {y}): {cell['puissance_dBm']} dBm, liaison and ITM {want:.3f}")

    # A path of no length (the mobile right under the mast) is in sight,
    # at liaison's free-space budget of the offset (0, 0, -28.5 m), under
    # every model: a map's cell, a row of points, the profile.
    dz = shortest32(offset_z(100, "0.03", 100, "0.0015", 0, 0))
    free = liaison_figures(liaison, folder, ["0", "0", "0", "0", "0", "900", "20", "3", "exemple",
                                             "4"], ["0", "0", dz, "0", "0"])
    for model in ("itm", "deygout", "espace-libre"):
        result = cv("carte", site, *common, "--zone", "-0.01,0.01,-0.01,0.01", "--pas", "0.02",
                    "--z", "0.0015", "--modele", model, "-o", path("zero.svg"), "--grille",
                    path("zero.csv"))
        with open(path("zero.csv")) as f:
            cell = list(csv.DictReader(f))[0]
        check(result.returncode == 0 and (cell["x"], cell["y"], cell["antenne"]) == ("0", "0", "1")
              and f"{f32(cell['puissance_dBm']):.2f}" == free[4],
              f"{model}: the cell on the mast {cell}, liaison {free[4]} {result.stderr!r}")
        result = cv("points", site, *common, "--mobile", "0,0,0.0015", "--modele", model)
        row = rows(result.stdout)[0] if result.returncode == 0 else {}
        got = [row.get(k) for k in ("horizontal_dB", "vertical_dB", "distance_km", "propagation_dB",
                                    "puissance_dBm")]
        check(got == free and row["visibilite"] == "oui",
              f"{model}: points on the mast {row}, liaison {free} {result.stderr!r}")
    result = cv("profil", site, *common, "--mobile", "0,0,0.0015", "-o", path("zero_p.svg"))
    figures = named_figures(result.stdout) if result.returncode == 0 else {}
    check(figures.get("visibilite") == "oui" and figures.get("espace_libre_dB") == free[3] and
          figures.get("distance_sol_km") == "0.00", f"profil on the mast {figures} {result.stderr!r}")


def undefined_by_antenna(cv, write, plateau):
    """The pairs without a value, counted by antenna with their reason, on
    the plateau (300 m) about its void at 45.5 N 5.5 E: a point is a void
    within 2 samples of its centre, 130 m east-west and 185 m north-south.
    Cells of 100 m over -1..1 x -0.4..0.4 km, centred on odd multiples of
    50 m.  From antenna 1, 3.9 km west on y = 0, a path meets the void for
    the cells of |y| <= 0.15 from x = -0.05 east: 11 x 4 = 44 (those of
    |y| = 0.25 pass 0.25 x 3.77 / 3.95 = 0.239 km from it or more).  From
    antenna 2, 9.9 km north on x = 0, for the cells of |x| = 0.05 from
    y = 0.15 south: 2 x 6 = 12 (the path to (0.15, -0.35) passes 0.15 x
    9.715 / 10.25 = 0.142 km east of it).  Both: the 8 cells on the void,
    undefined; 44 + 12 - 2 x 8 = 40 cells take the other's value."""
    common = ["--origine", "45.5,5.5", "--terrain", plateau, "--zone", "-1,1,-0.4,0.4", "--pas", "0.1",
              "--z", "0.0015"]
    void = "vide du modele de terrain sur le trajet"
    site = write("two.txt", "-3.9 0 0.03 90 0 900 20 3 exemple 1\n0 9.9 0.03 0 0 900 20 3 exemple 4\n")
    result = cv("carte", site, *common, "--modele", "deygout", "-o", "two.svg")
    check(result.stdout.decode().startswith(
        "Grille : 20 x 8 cellules de 0.1 km (160 cellules)\n"
        "Cellules indefinies : 8 (dont 8 sur un vide du modele de terrain)\n"
        f"  antenne 1 : 44 trajets sans valeur ({void})\n"
        f"  antenne 2 : 12 trajets sans valeur ({void})\n"
        "  40 cellules au meilleur serveur choisi sans ces trajets\nPuissance : "),
        f"undefined pairs by antenna {result.stdout!r} {result.stderr!r}")
    # Antenna 2 at 10 MHz, below ITM's 20 MHz: its 148 other paths have no
    # value from the model; the 44 cells of antenna 1's voids undefined,
    # the 116 others antenna 1's.
    site = write("two.txt", "-3.9 0 0.03 90 0 900 20 3 exemple 1\n0 9.9 0.03 0 0 10 20 3 exemple 4\n")
    result = cv("carte", site, *common, "--modele", "itm", "-o", "two.svg")
    check(result.stdout.decode().startswith(
        "Grille : 20 x 8 cellules de 0.1 km (160 cellules)\n"
        "Cellules indefinies : 44 (dont 44 sur un vide du modele de terrain, 0 sans valeur du "
        "modele itm)\n"
        f"  antenne 1 : 44 trajets sans valeur ({void})\n"
        f"  antenne 2 : 12 trajets sans valeur ({void})\n"
        "  antenne 2 : 148 trajets sans valeur (itm ne donne pas de valeur : frequence hors de "
        "20 MHz a 20 GHz)\n"
        "  116 cellules au meilleur serveur choisi sans ces trajets\nITM : "),
        f"undefined pairs by reason {result.stdout!r} {result.stderr!r}")
    # One cell, (0.25, 0.05): antenna 1's path crosses the void, antenna
    # 2's passes 0.25 x 9.715 / 9.85 = 0.247 km east of it.  In the
    # singular; and the line of sight counts its void alike.
    site = write("two.txt", "-3.9 0 0.03 90 0 900 20 3 exemple 1\n0 9.9 0.03 0 0 900 20 3 exemple 4\n")
    for extra in (["--modele", "deygout"], ["--visibilite"]):
        result = cv("carte", site, *common[:4], "--zone", "0.2,0.3,0,0.1", "--pas", "0.1", "--z",
                    "0.0015", *extra, "-o", "one.svg")
        check(f"Cellules indefinies : 0 (dont 0 sur un vide du modele de terrain)\n"
              f"  antenne 1 : 1 trajet sans valeur ({void})\n"
              "  1 cellule au meilleur serveur choisi sans ce trajet\n" in result.stdout.decode(),
              f"{extra}: one undefined pair {result.stdout!r} {result.stderr!r}")


def near_grazing(cv, path, write, ridge):
    """A ray that passes the ridge's top by 3 cm, over or under it, in
    points, profil and a line-of-sight map alike: masts of equal height at
    (-7.8, 0) and (7.8, 0) km from 45.5 N 5.5 E, ground 100 m, the ridge's
    flat top 400 m on x = 0; d = 2 x 7.8000002 km (the float of 7.8) at a
    step of 99 m is 158 intervals, the 79th at x = 0, where the bulge is
    (d / 2)^2 / (2 x 4/3 x 6371000) = 3.5810677 m and the ray 100 m + the
    mast: the ray meets the ground for masts of 303.5810677 m.  The
    neighbouring points 98.7 m away clear it by 0.57 mm more."""
    for margin, seen in ((0.03, "oui"), (-0.03, "non")):
        z = "%.9f" % ((303.5810677 + margin) / 1000)
        half = f32(7.8) * 1000
        left = f32(z) * 1000 - 300 - half * half / (2 * (4 / 3) * 6371000)
        assert abs(left - margin) < 1e-4, left
        site = write("graze.txt", f"-7.8 0 {z} 90 0 900 20 3 exemple 1\n")
        common = ["--origine", "45.5,5.5", "--terrain", ridge, "--pas-profil", "99"]
        result = cv("points", site, *common, "--mobile", f"7.8,0,{z}")
        row = rows(result.stdout)[0] if result.returncode == 0 else {}
        check(row.get("visibilite") == seen, f"points {margin} m: {row} {result.stderr!r}")
        result = cv("profil", site, *common, "--mobile", f"7.8,0,{z}", "-o", path("graze.svg"))
        figures = named_figures(result.stdout) if result.returncode == 0 else {}
        check(figures.get("visibilite") == seen, f"profil {margin} m: {figures} {result.stderr!r}")
        result = cv("carte", site, *common, "--zone", "7.75,7.85,-0.05,0.05", "--pas", "0.1", "--z", z,
                    "--visibilite", "-o", path("graze_map.svg"), "--grille", path("graze.csv"))
        with open(path("graze.csv")) as f:
            cells = list(csv.DictReader(f))
        check(result.returncode == 0 and [(c["x"], c["y"], c["visibilite"]) for c in cells] ==
              [("7.8", "0", seen)], f"carte {margin} m: {cells} {result.stderr!r}")


def site_errors(cv, ridge, ridge_site, swapped, off_tile, path, write):
    """A site's error names its line (or option) and its coordinates as
    typed, and asks whether latitude and longitude were swapped where they
    look it; mobiles of points off the ground or beyond the frame's 300 km
    give undefined rows and one warning, the other rows as without them."""
    suffix = " est hors de son etendue"
    for args, status, start, end in [
        # The second antenna typed longitude first: some 5,000 km away,
        # while the swapped pair lies within 300 km.
        (["carte", swapped, "--geo", "--origine", "45.5,5.5", "--terrain", ridge, "-o",
          path("e.svg")], 2, f"couverture: {swapped}:2: le site de l'antenne 2 (« 5.45 45.5 ») a ",
         " km de l'origine du repere (300 km au plus) ; latitude et longitude inversees ?"),
        # A latitude beyond 90 whose pair reads as a latitude: swapped too.
        (["points", write("lon.txt", "95.5 45.5 0.03 90 0 900 20 3 exemple 1\n"), "--geo"], 1,
         f"couverture: {path('lon.txt')}:1: latitude 95.5 hors de [-90, 90], « 95.5 45.5 » lu"
         " ; latitude et longitude inversees ?", ""),
        # Off the tile (5 to 6 E), not swapped: no question.
        (["profil", ridge_site, "--geo", "--terrain", ridge, "--mobile", "45.5,6.4,0.002", "-o",
          path("e.svg")], 1,
         f"couverture: --mobile : MNT « {ridge} » : le mobile (« 45.5,6.4,0.002 » : ", suffix),
        (["profil", ridge_site, "--geo", "--terrain", ridge, "--mobile", "195.6,45.5,0.002", "-o",
          path("e.svg")], 2,
         "couverture: --mobile : latitude 195.6 hors de [-90, 90], « 195.6,45.5,0.002 » lu", "lu"),
        # profil's mobile and points' typed longitude first; points' mobile
        # beyond 300 km whose swapped pair lies within: asked too.
        (["profil", ridge_site, "--geo", "--terrain", ridge, "--mobile", "95.6,45.5,0.002", "-o",
          path("e.svg")], 2, "couverture: --mobile : latitude 95.6 hors de [-90, 90], "
         "« 95.6,45.5,0.002 » lu ; latitude et longitude inversees ?", "inversees ?"),
        (["points", ridge_site, "--geo", "--mobile", "95.6,45.5,0.002"], 2,
         "couverture: --mobile : latitude 95.6 hors de [-90, 90], « 95.6,45.5,0.002 » lu"
         " ; latitude et longitude inversees ?", "inversees ?"),
        (["points", ridge_site, "--geo", "--origine", "45.5,5.5", "--mobile", "5.6,45.5,0.002"], 0,
         "couverture: avertissement : 1 mobile a plus de 300 km de l'origine du repere (--mobile, "
         "« 5.6,45.5,0.002 ») : ses lignes sont indefinies ; latitude et longitude inversees ?",
         "inversees ?"),
    ]:
        result = cv(*args)
        message = result.stderr.decode().splitlines()[0] if result.stderr else ""
        check(result.returncode == status and message.startswith(start) and message.endswith(end)
              and not os.path.exists(path("e.svg")),
              f"site error {args[:2]}: {result.returncode} {message!r}")

    # points: mobiles 3 (6.4 E, off the tile) and 4 (10 E, 4.5 degrees of
    # longitude at 45.5 N, 351 km from the origin at 5.5 E) undefined.
    far = write("loin.txt", "45.5 5.6 0.002\n45.6 5.9 0.002\n45.5 6.4 0.002\n45.5 10 0.002\n")
    kept = write("proches.txt", "45.5 5.6 0.002\n45.6 5.9 0.002\n")
    both = cv("points", ridge_site, far, "--geo", "--origine", "45.5,5.5", "--terrain", ridge)
    near = cv("points", ridge_site, kept, "--geo", "--origine", "45.5,5.5", "--terrain", ridge)
    lines = both.stdout.decode().splitlines()
    check(both.returncode == 0 and lines[:3] == near.stdout.decode().splitlines()
          and both.stderr.decode() == f"couverture: avertissement : 2 mobiles hors du MNT « {ridge} »"
          " ou a plus de 300 km de l'origine du repere (le premier : "
          f"{far}:3, « 45.5 6.4 ») : leurs lignes sont indefinies\n",
          f"mobiles off the ground: {both.returncode} {both.stderr!r}")
    figures = ["horizontal_dB", "vertical_dB", "distance_km", "propagation_dB", "puissance_dBm",
               "sol_mobile_m", "visibilite", "fresnel"]
    undefined = [r for r in rows(both.stdout) if r["mobile"] in ("3", "4")]
    check(len(undefined) == 2 and all(r[f] == "indefini" for r in undefined for f in figures)
          and all(r["sol_antenne_m"] == "100.00" for r in undefined), f"undefined rows {undefined}")
    # One: said in the singular; --mobile named as the option.
    one = cv("points", ridge_site, "--geo", "--terrain", ridge, "--mobile", "45.5,6.4,0.002")
    check(one.returncode == 0 and one.stderr.decode() == "couverture: avertissement : 1 mobile hors "
          f"du MNT « {ridge} » ou a plus de 300 km de l'origine du repere (--mobile, « 45.5,6.4,0.002 »)"
          " : ses lignes sont indefinies\n", f"one mobile off the ground: {one.stderr!r}")
    # Without a DEM, beyond 300 km only.
    flat = cv("points", ridge_site, far, "--geo", "--origine", "45.5,5.5")
    check(flat.returncode == 0 and flat.stderr.decode() == "couverture: avertissement : 1 mobile a "
          f"plus de 300 km de l'origine du repere ({far}:4, « 45.5 10 ») : ses lignes sont indefinies\n"
          and len(flat.stdout.decode().splitlines()) == 5, f"far mobile: {flat.stderr!r}")


def pair_alone(cv, source, write):
    """A pair's figures depend on the pair alone: on data/relief.tif, ITM,
    300 mobiles about the sites, then the same 300 and one more near the
    relief's south-west corner, which moves the south-west corner of the
    box of the ground read by kilometres.  The 300 mobiles' rows are the same, bit for bit
    (--exact: each float's shortest text)."""
    relief = os.path.join(source, "data", "relief.tif")
    sites = os.path.join(source, "data", "sites_terrain.txt")
    # A grid of 20 x 15 mobiles from 45.12 N 5.06 E, 0.008 and 0.0093
    # degrees apart: paths of every direction and length over the relief.
    near = [f"{45.12 + 0.008 * (k // 20):.4f} {5.06 + 0.0093 * (k % 20):.4f} 0.0015"
            for k in range(300)]
    alone = write("trois_cents.txt", "\n".join(near) + "\n")
    wider = write("et_un_loin.txt", "\n".join(near + ["45.008 5.008 0.0015"]) + "\n")
    common = ["--terrain", relief, "--geo", "--exact", "--modele", "itm"]
    first = cv("points", sites, alone, *common)
    second = cv("points", sites, wider, *common)
    a = first.stdout.decode().splitlines()
    b = second.stdout.decode().splitlines()
    # A header and three antennas' rows a mobile.
    check(first.returncode == 0 and second.returncode == 0 and len(a) == 901 and len(b) == 904,
          f"pair alone: {first.returncode} {second.returncode} {len(a)} {len(b)}")
    moved = [(x, y) for x, y in zip(a, b[:901]) if x != y]
    check(not moved, f"pair alone: {len(moved)} rows moved with the far mobile, the first {moved[:1]}")


def terrain_folder(cv, ridge, ridge_site, path, folder):
    """No output into a folder given to --terrain, whose every file joins
    the mosaic; none onto an input (profil's --csv and --pfl too)."""
    tiles = os.path.join(folder, "tuiles")
    shutil.copytree(ridge, tiles)
    tile = os.path.join(tiles, "N45E005.hgt")
    with open(ridge_site, "rb") as f:
        site_bytes = f.read()
    with open(tile, "rb") as f:
        tile_bytes = f.read()
    profile = ["profil", ridge_site, "--geo", "--mobile", "45.5,5.6,0.002"]
    for args, message in [
        (["carte", ridge_site, "--geo", "--terrain", tiles, "-o", path("dossier.svg"), "--geotiff",
          os.path.join(tiles, "c.tif")],
         f"--geotiff « {tiles}/c.tif » : dans le dossier de --terrain « {tiles} », dont chaque "
         "fichier est lu, rien n'est ecrit"),
        (["carte", ridge_site, "--geo", "--terrain", tiles, "-o", path("dossier.svg"), "--kml",
          os.path.join(tiles, "..", "tuiles", "c.kml")],
         f"--kml « {tiles}/../tuiles/c.kml » : dans le dossier de --terrain « {tiles} », dont "
         "chaque fichier est lu, rien n'est ecrit"),
        (profile + ["--terrain", tiles, "-o", os.path.join(tiles, "p.svg")],
         f"-o « {tiles}/p.svg » : dans le dossier de --terrain « {tiles} », dont chaque fichier "
         "est lu, rien n'est ecrit"),
        # Onto an input: the terrain named by its file, so that only the
        # check of the inputs stands between the output and it.
        (profile + ["--terrain", tile, "-o", path("sur_entree.svg"), "--csv", ridge_site],
         f"--csv « {ridge_site} » : c'est le fichier lu « {ridge_site} », rien n'est ecrit"),
        (profile + ["--terrain", tile, "-o", path("sur_entree.svg"), "--pfl", tile],
         f"--pfl « {tile} » : c'est le fichier lu « {tile} », rien n'est ecrit"),
    ]:
        result = cv(*args)
        with open(ridge_site, "rb") as f:
            site_now = f.read()
        with open(tile, "rb") as f:
            tile_now = f.read()
        check(result.returncode == 2 and result.stderr.decode().splitlines()[:1]
              == ["couverture: " + message] and sorted(os.listdir(tiles)) == ["N45E005.hgt"]
              and site_now == site_bytes and tile_now == tile_bytes
              and not os.path.exists(path("dossier.svg"))
              and not os.path.exists(path("sur_entree.svg")),
              f"{args[-2:]}: {result.returncode} {result.stderr!r}")
    shutil.rmtree(tiles)


def relief_edges_km(origin):
    """data/relief.tif's eastern and northern edges (its outer samples'
    centres, 5.3325 E and 45.333333 N) in the frame centred on origin,
    through GDAL's PROJ: the least x of the eastern one and the least y of
    the northern one over the map's span."""
    geographic = osr.SpatialReference()
    geographic.ImportFromEPSG(4326)
    geographic.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    frame = osr.SpatialReference()
    frame.ImportFromProj4(f"+proj=aeqd +lat_0={origin[0]} +lon_0={origin[1]} +datum=WGS84 +units=m")
    to_frame = osr.CoordinateTransformation(geographic, frame)
    east = min(to_frame.TransformPoint(5.3325, 45.25 + i / 1200)[0] for i in range(101))
    north = min(to_frame.TransformPoint(5.2 + i / 600, 45.333333333333336)[1] for i in range(81))
    return east / 1000, north / 1000


def default_zone_on_relief(cv, source, path, write):
    """A site 3.7 km from data/relief.tif's northern edge and 2.5 km from
    its eastern one: the default zone, 5 km about it, is cut to the DEM in
    whole cells of its step, 0.01 km, and said; the map is that of the zone
    said; a zone given that leaves the DEM is refused with its extent."""
    relief = os.path.join(source, "data", "relief.tif")
    site = write("near_edge.txt", "45.3 5.3 0.03 45 0 900 20 3 exemple 1\n")
    east, north = relief_edges_km((45.3, 5.3))
    # The frame is centred on the site: cells of 0.01 km from -5 km, the
    # last kept whose centre lies 2 m within the edge (1 m more than the
    # region read about the centres).
    last_column = math.floor((east - 0.002 + 5) / 0.01 - 0.5)
    last_row_from_south = math.floor((north - 0.002 + 5) / 0.01 - 0.5)
    x_max, y_max = -5 + (last_column + 1) * 0.01, -5 + (last_row_from_south + 1) * 0.01
    check((round(x_max, 6), round(y_max, 6)) == (2.55, 3.7), f"relief's edges {east}, {north} km")
    said = (f"couverture: la zone par defaut sort du MNT « {relief} » : coupee a --zone "
            f"-5,{x_max:.10g},-5,{y_max:.10g} --pas 0.01 (km)\n")
    common = ["--geo", "--terrain", relief, "--z", "0.0015"]
    cut = cv("carte", site, *common, "-o", path("cut.svg"), "--grille", path("cut.csv"))
    check(cut.returncode == 0 and cut.stderr.decode() == said, f"the cut zone: {cut.stderr!r}")
    given = cv("carte", site, *common, "--zone", f"-5,{x_max:.10g},-5,{y_max:.10g}", "--pas", "0.01",
               "-o", path("given.svg"), "--grille", path("given.csv"))
    check(given.returncode == 0 and given.stderr == b"" and given.stdout == cut.stdout
          and all(open(path(f"cut.{e}"), "rb").read() == open(path(f"given.{e}"), "rb").read()
                  for e in ("svg", "csv")), f"the zone said draws the same map: {given.stderr!r}")
    refused = cv("carte", site, *common, "--zone", "-5,5,-5,5", "-o", path("out.svg"))
    found = re.search(r"la zone en sort au coin nord-ouest .* ; etendue du MNT : x de (\S+) a (\S+) km, "
                      r"y de (\S+) a (\S+) km\n$", refused.stderr.decode())
    # Within the edges by at most the 10 m of the extent's lattice and
    # rounding, and the margin.
    check(refused.returncode == 1 and found and 0 < east - float(found.group(2)) < 0.03
          and 0 < north - float(found.group(4)) < 0.03 and not os.path.exists(path("out.svg")),
          f"a zone off the DEM: {refused.returncode} {refused.stderr!r}")


def main():
    couverture, liaison, source, fixtures = sys.argv[1:5]
    with Folder() as work:
        folder, path, write = work.name, work.path, work.write
        shutil.copy(os.path.join(source, "data", "exemple.txt"), folder)
        ridge = os.path.join(fixtures, "ridge")
        plateau = os.path.join(fixtures, "plateau")

        def cv(*args):
            return run([couverture, *args], cwd=folder, timeout=300)

        # points over the ridge: 5.4 E to 5.6 E along 45.5 N (15.63 km),
        # ground 100 m at both ends, the ridge 400 m high on 5.5 E, 650 m
        # wide.  Masts of 290 m: the ray at 390 m passes 10 m under the
        # top, less the bulge there, d1 d2 / (2 k a) = 7815.8^2 / 16989333
        # = 3.5956 m in the middle; r1 = sqrt(lambda d1 d2 / d) = 36.078 m:
        # fresnel -13.5956 / 36.078 = -0.37684 in the middle, -0.37697 at
        # the ridge's edges (bulge 3.5893 m, r1 36.049 m), the least.  Masts
        # of 310 m clear it by 6.4044 m in the middle: 0.17751, the least
        # (0.17783 at the edges).
        for mast, seen, low, high in (("0.29", "non", -0.3771, -0.3768), ("0.31", "oui", 0.1774, 0.1776)):
            site = write("ridge.txt", f"45.5 5.4 {mast} 90 0 900 20 3 exemple 1\n")
            result = cv("points", site, "--geo", "--mobile", f"45.5,5.6,{mast}", "--terrain", ridge,
                        "--exact")
            check(result.returncode == 0, f"ridge {mast}: {result.stderr!r}")
            header = result.stdout.decode().splitlines()[0]
            check(header == "mobile,x,y,z,antenne,horizontal_dB,vertical_dB,distance_km,"
                  "propagation_dB,puissance_dBm,sol_antenne_m,sol_mobile_m,visibilite,fresnel",
                  f"points header {header!r}")
            row = rows(result.stdout)[0]
            check(row["visibilite"] == seen, f"ridge {mast}: visibilite {row['visibilite']}")
            check(row["sol_antenne_m"] == "100" and row["sol_mobile_m"] == "100",
                  f"ridge {mast}: ground {row}")
            check(low <= float(row["fresnel"]) <= high, f"ridge {mast}: fresnel {row['fresnel']}")
        # With a model, the model's columns come last.
        result = cv("points", site, "--geo", "--mobile", "45.5,5.6,0.31", "--terrain", ridge,
                    "--modele", "deygout")
        header = result.stdout.decode().splitlines()[0]
        check(header.endswith(",puissance_dBm,sol_antenne_m,sol_mobile_m,visibilite,fresnel,modele,arriere")
              and rows(result.stdout)[0]["modele"] == "deygout", f"deygout columns {header!r}")

        # Lambert-93 (EPSG:2154) sites, the first the frame's origin, the
        # mobile's line with ';' and decimal commas: the plane 200 + 0.004
        # (E - 850012.5) + 0.008 (6519987.5 - N) m, to the millimetre (the
        # DEM's positions are interpolated in a lattice of PROJ's).
        lambert = os.path.join(fixtures, "lambert93.tif")
        site = write("l93.txt", "851000 6519000 0.03 90 0 900 20 3 exemple 1\n")
        mobiles = write("l93m.txt", "853000;6518500;0,002\n")
        result = cv("points", site, mobiles, "--crs", "EPSG:2154", "--terrain", lambert, "--exact")
        row = rows(result.stdout)[0] if result.returncode == 0 else {}
        check(abs(float(row.get("sol_antenne_m", "nan")) - 211.85) < 1e-3 and
              abs(float(row.get("sol_mobile_m", "nan")) - 223.85) < 1e-3,
              f"lambert-93 points {row} {result.stderr!r}")

        # The budget is liaison's on the offset (x, y, dz): sites in frame
        # km about 45.5 N, 5.5 E; ground 100 m at both ends.
        site = write("frame.txt", "-7.8 0 0.03 90 0 900 20 3 exemple 1\n")
        for model in ("espace-libre", "deygout"):
            result = cv("points", site, "--origine", "45.5,5.5", "--mobile", "7.8,0.5,0.0015",
                        "--terrain", ridge, "--modele", model)
            check(result.returncode == 0, f"frame sites {model}: {result.stderr!r}")
            row = rows(result.stdout)[0]
            dz = offset_z(100, "0.03", 100, "0.0015", 15.6, 0.5)
            want = liaison_figures(liaison, folder, ["-7.8", "0", "0", "90", "0", "900", "20", "3",
                                                     "exemple", "1"], ["7.8", "0.5", shortest32(dz), "0", "0"])
            got = [row[k] for k in ("horizontal_dB", "vertical_dB", "distance_km", "propagation_dB",
                                    "puissance_dBm")]
            if model == "espace-libre":
                check(got == want, f"budget {got}, liaison {want}")
            else:
                # The same pattern figures and distance; the propagation adds
                # the ridge's diffraction.
                check(got[:3] == want[:3] and float(got[3]) > float(want[3]) + 10,
                      f"deygout budget {got}, liaison {want}")

        # ITM: the loss couverture itm gives on the pair's own profile, from
        # the antenna (30 m, --htx) to the mobile (2 m, --hrx): over the
        # ridge half way, and with the ridge 1.6 km before the mobile, where
        # the model, not reciprocal, gives another loss with the heights
        # swapped.
        site = write("ridge.txt", "45.5 5.4 0.03 90 0 900 20 3 exemple 1\n")
        for mobile in ("45.5,5.6,0.002", "45.5,5.52,0.002"):
            result = cv("profil", site, "--geo", "--mobile", mobile, "--terrain", ridge,
                        "-o", path("p.svg"), "--pfl", path("p.pfl"))
            check(result.returncode == 0, f"profil: {result.stderr!r}")
            itm = cv("itm", "--pfl", path("p.pfl"), "--htx", "30", "--hrx", "2", "--frequence", "900",
                     "--exact")
            lines = named_figures(itm.stdout)
            swapped = named_figures(cv("itm", "--pfl", path("p.pfl"), "--htx", "2", "--hrx", "30",
                                       "--frequence", "900", "--exact").stdout)
            result = cv("points", site, "--geo", "--mobile", mobile, "--terrain", ridge,
                        "--modele", "itm", "--exact")
            row = rows(result.stdout)[0]
            # The profile file holds float heights and spacing: the losses agree
            # to well under a hundredth of a dB.
            check(result.returncode == 0 and abs(float(row["propagation_dB"]) -
                                                 float(lines["affaiblissement_dB"])) < 1e-3,
                  f"itm {row.get('propagation_dB')} against {lines.get('affaiblissement_dB')}: "
                  f"{result.stderr!r}")
            check(row["modele"] == "itm", f"itm column {row}")
            if mobile.startswith("45.5,5.52"):
                check(abs(float(lines["affaiblissement_dB"]) - float(swapped["affaiblissement_dB"])) > 0.1,
                      f"the heights swapped give the same loss: {lines} {swapped}")

        # A map over the plateau (300 m): every cell the budget of liaison
        # on its offset; the void, 3 x 3 samples at 45.5 N 5.5 E, makes
        # undefined the cells whose centre is less than 2 samples from its
        # centre sample (bilinear interpolation reads the four around):
        # 1/600 degree, 185 m north-south and 130 m east-west, so with
        # cells of 100 m the 2 x 4 cells at x = +-0.05, y = +-0.05, +-0.15.
        site = write("plateau.txt", "-3.9 0 0.03 90 0 900 20 3 exemple 1\n")
        result = cv("carte", site, "--origine", "45.5,5.5", "--terrain", plateau,
                    "--zone", "-1,1,-1,1", "--pas", "0.1", "--z", "0.0015", "-o", path("pl.svg"),
                    "--grille", path("pl.csv"), "--geotiff", path("pl.tif"), "--kml",
                    path("pl.kml"), "--fils", "1")
        check(result.returncode == 0, f"plateau map: {result.stderr!r}")
        summary = result.stdout.decode()
        check("Cellules indefinies : 8 (dont 8 sur un vide du modele de terrain)\n" in summary,
              f"plateau summary {summary!r}")
        with open(path("pl.csv")) as f:
            cells = list(csv.DictReader(f))
        void = sorted((c["x"], c["y"]) for c in cells if c["puissance_dBm"] == "indefini")
        check(void == sorted((x, y) for x in ("-0.05", "0.05") for y in ("-0.15", "-0.05", "0.05", "0.15")),
              f"void cells {void}")
        ax = f32(-3.9)
        for cell in (cells[0], cells[57], cells[-1]):
            dz = offset_z(300, "0.03", 300, "0.0015", float(cell["x"]) - ax, float(cell["y"]))
            want = liaison_figures(liaison, folder, [shortest32(ax), "0", "0", "90", "0", "900", "20",
                                                     "3", "exemple", "1"],
                                   [cell["x"], cell["y"], shortest32(dz), "0", "0"])
            check(f"{f32(cell['puissance_dBm']):.2f}" == want[4], f"cell {cell} against liaison {want}")

        # The GeoTIFF: the grid's powers, NaN where undefined, the frame's
        # geotransform and projection.
        tif = gdal.Open(path("pl.tif"))
        band = tif.GetRasterBand(1)
        check(band.DataType == gdal.GDT_Float32 and tif.RasterXSize == 20 and tif.RasterYSize == 20,
              "GeoTIFF size or type")
        values = band.ReadAsArray()
        worst = 0
        for k, cell in enumerate(cells):
            value = float(values[k // 20][k % 20])
            if cell["puissance_dBm"] == "indefini":
                check(math.isnan(value), f"GeoTIFF {cell}: {value}")
            else:
                worst = max(worst, abs(value - f32(cell["puissance_dBm"])))
        check(worst == 0, f"GeoTIFF against the grid: {worst}")
        check(math.isnan(band.GetNoDataValue()), "GeoTIFF nodata")
        check(tif.GetGeoTransform() == (-1000, 100, 0, 1000, 0, -100), f"geotransform {tif.GetGeoTransform()}")
        srs = osr.SpatialReference(wkt=tif.GetProjection())
        check(srs.GetAttrValue("PROJECTION") == "Azimuthal_Equidistant" and
              srs.GetProjParm("latitude_of_center") == 45.5 and
              srs.GetProjParm("longitude_of_center") == 5.5, f"projection {tif.GetProjection()}")
        tif = None

        # The KML's corners: the raster's outer corners, counter-clockwise
        # from the lower-left, as lon,lat, against GDAL's own transformation
        # of the frame.
        root = ElementTree.parse(path("pl.kml")).getroot()
        quad = [el for el in root.iter() if el.tag.endswith("LatLonQuad")][0]
        coordinates = [[float(v) for v in pair.split(",")] for pair in
                       [el for el in quad if el.tag.endswith("coordinates")][0].text.split()]
        frame = osr.SpatialReference()
        frame.ImportFromProj4("+proj=aeqd +lat_0=45.5 +lon_0=5.5 +datum=WGS84 +units=m")
        wgs84 = osr.SpatialReference()
        wgs84.ImportFromEPSG(4326)
        wgs84.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
        to_lonlat = osr.CoordinateTransformation(frame, wgs84)
        for (lon, lat), (x, y) in zip(coordinates, [(-1000, -1000), (1000, -1000), (1000, 1000),
                                                    (-1000, 1000)]):
            want_lon, want_lat, _ = to_lonlat.TransformPoint(x, y)
            check(abs(lon - want_lon) < 1e-9 and abs(lat - want_lat) < 1e-9,
                  f"KML corner {lon},{lat} against {want_lon},{want_lat}")
        check(os.path.exists(path("pl_carte.png")) and os.path.exists(path("pl_legende.png")),
              "the KML's pictures")

        # The same bytes for any thread count.
        result = cv("carte", site, "--origine", "45.5,5.5", "--terrain", plateau,
                    "--zone", "-1,1,-1,1", "--pas", "0.1", "--z", "0.0015", "-o", path("pl4.svg"),
                    "--grille", path("pl4.csv"), "--geotiff", path("pl4.tif"), "--fils", "4")
        for one, four in (("pl.csv", "pl4.csv"), ("pl.tif", "pl4.tif"), ("pl.svg", "pl4.svg")):
            with open(path(one), "rb") as a, open(path(four), "rb") as b:
                check(a.read() == b.read(), f"{one} differs with 4 threads")

        # Line of sight over the ridge from 45.5 N 5.45 E (3.9 km west of
        # it, a mast of 30 m over 100 m): the flat ground before it is seen,
        # everything beyond its eastern edge (x > 0.33 km) hidden.
        site = write("vis.txt", "45.5 5.45 0.03 90 0 900 20 3 exemple 1\n")
        for threads in ("1", "3"):
            result = cv("carte", site, "--geo", "--origine", "45.5,5.5", "--terrain", ridge, "--zone",
                        "-3,3,-1,1", "--pas", "0.1", "--z", "0.0015", "--visibilite", "-o",
                        path(f"vis{threads}.svg"), "--grille", path(f"vis{threads}.csv"),
                        "--geotiff", path(f"vis{threads}.tif"), "--fils", threads)
            check(result.returncode == 0, f"visibilite: {result.stderr!r}")
        with open(path("vis1.csv")) as f:
            cells = list(csv.DictReader(f))
        check(all(c["visibilite"] == "oui" for c in cells if float(c["x"]) < -0.4) and
              all(c["visibilite"] == "non" for c in cells if float(c["x"]) > 0.4),
              "line of sight before and behind the ridge")
        # The dataset held while its band is read (GDAL's bindings free it otherwise).
        dataset = gdal.Open(path("vis1.tif"))
        values = dataset.GetRasterBand(1).ReadAsArray().flatten()
        dataset = None
        check([{1.0: "oui", 0.0: "non"}.get(float(v), "indefini") for v in values] ==
              [c["visibilite"] for c in cells], "the line-of-sight GeoTIFF against the grid")
        seen = sum(c["visibilite"] == "oui" for c in cells)
        check(f"Visibilite : {seen} cellules" in result.stdout.decode(), f"visibility summary {result.stdout!r}")
        with open(path("vis1.csv"), "rb") as a, open(path("vis3.csv"), "rb") as b:
            check(a.read() == b.read(), "visibility grid differs with 3 threads")

        # The relief under the map: the hillshade's image, then the classes'
        # made translucent; no such image without the ground.
        with open(path("vis1.svg")) as f:
            svg = f.read()
        check(svg.count("<image ") == 2 and 'opacity="0.45"' in svg, "the relief under the classes")

        # ITM over the ridge: the summary and the map name every parameter;
        # its warnings once a kind whatever the threads; the same bytes.
        site = write("itm.txt", "45.5 5.45 0.03 90 0 900 20 3 exemple 1\n")
        outputs = []
        for threads in ("1", "3"):
            result = cv("carte", site, "--geo", "--origine", "45.5,5.5", "--terrain", ridge, "--zone",
                        "-3,3,-1,1", "--pas", "0.2", "--z", "0.0015", "--modele", "itm", "--climat",
                        "maritime-tempere-terre", "-o", path(f"itm{threads}.svg"), "--grille",
                        path(f"itm{threads}.csv"), "--fils", threads)
            outputs.append(result)
            check(result.returncode == 0, f"itm map: {result.stderr!r}")
        summary = outputs[0].stdout.decode()
        check("Cellules indefinies : 0 (dont 0 sur un vide du modele de terrain, 0 sans valeur du modele itm)"
              in summary and "ITM : permittivite 15" in summary and "maritime-tempere-terre" in summary,
              f"itm summary {summary!r}")
        warnings = outputs[1].stderr.decode().splitlines()
        check(warnings == outputs[0].stderr.decode().splitlines() and len(warnings) == len(set(warnings)),
              f"itm warnings {warnings}")
        with open(path("itm1.svg")) as f:
            svg = f.read()
        check("ITM : permittivite 15" in svg and "situations 50 %" in svg, "the map's subtitle names ITM's parameters")
        for name in ("csv", "svg"):
            with open(path(f"itm1.{name}"), "rb") as a, open(path(f"itm3.{name}"), "rb") as b:
                check(a.read() == b.read(), f"itm {name} differs with 3 threads")
        near_mast(cv, liaison, folder, path, write, ridge)
        undefined_by_antenna(cv, write, plateau)
        near_grazing(cv, path, write, ridge)

        # The GIS outputs need only the frame, not the ground.
        result = cv("carte", path("frame.txt"), "--origine", "45.5,5.5", "--zone", "-1,1,-1,1",
                    "--pas", "0.5", "-o", path("g.svg"), "--geotiff", path("g.tif"))
        check(result.returncode == 0 and os.path.exists(path("g.tif")), f"GeoTIFF without terrain {result.stderr!r}")

        # Heights as the band means them (make_fixtures.py's small DEMs of
        # 3" from 45.5 N 5.5 E, sample (r, c) at 45.5 - r/1200, 5.5 + c/1200):
        # the ground under an antenna at sample (10, 10) and a mobile at
        # (30, 25), worked by hand from the values, the scale, the offset
        # and the unit.
        def sample(row, column):
            return f"{45.5 - row / 1200!r} {5.5 + column / 1200!r}"

        site = write("scaled.txt", f"{sample(10, 10)} 0.03 90 0 900 20 3 exemple 1\n")
        mobiles = write("scaled_m.txt", f"{sample(30, 25)} 0.0015\n")
        us_foot = 1200 / 3937
        for name, antenna, mobile in (
                # 12345 + 10 c + 100 r dm at scale 0.1
                ("decimetres_uint16.tif", 1234.5 + 10 + 100, 1234.5 + 25 + 300),
                # 2000 x 0.5 - 100
                ("offset_int16.tif", 900, 900),
                # 1000 + 10 c + 20 r, in feet and in US survey feet
                ("feet_int16.tif", 1300 * 0.3048, 1850 * 0.3048),
                ("us_feet_float32.tif", 1300 * us_foot, 1850 * us_foot)):
            result = cv("points", site, mobiles, "--geo", "--terrain", os.path.join(fixtures, name),
                        "--exact")
            row = rows(result.stdout)[0] if result.returncode == 0 else {}
            check(abs(float(row.get("sol_antenne_m", "nan")) - antenna) < 0.01 and
                  abs(float(row.get("sol_mobile_m", "nan")) - mobile) < 0.01,
                  f"{name}: grounds {row}, by hand {antenna} and {mobile}: {result.stderr!r}")
        # profil over the feet: every point's ground on the plane, linear
        # along the path from 396.24 m to (1000 + 300 + 700) ft = 609.6 m.
        result = cv("profil", site, "--geo", "--mobile", sample(35, 30).replace(" ", ",") + ",0.002",
                    "--terrain", os.path.join(fixtures, "feet_int16.tif"), "-o", path("ft.svg"),
                    "--csv", path("ft.csv"))
        with open(path("ft.csv")) as f:
            points = list(csv.DictReader(f)) if result.returncode == 0 else []
        length = float(points[-1]["distance_km"]) if points else 1
        worst = max((abs(float(p["sol_m"]) - (396.24 + float(p["distance_km"]) / length * (609.6 - 396.24)))
                     for p in points), default=math.inf)
        check(len(points) > 10 and worst < 0.02, f"profil over feet: {worst} m off the plane {result.stderr!r}")

        # The budget is liaison's on the flat ground of a scaled band (900 m)
        # and of a Float32 whose voids hold -FLT_MAX under a nodata written
        # -3.40282e+38 (500 m): frame km about sample (20, 20); the voids
        # at samples (20..21, 20..21) leave the second mobile's path
        # without its line of sight, and the third, on them, without its
        # ground, said once.
        site = write("flat.txt", "-0.8 0 0.03 90 0 900 20 3 exemple 1\n")
        mobiles = write("flat_m.txt", "0.7 0.9 0.0015\n0.8 -0.03 0.0015\n0 0 0.0015\n")
        for name, ground in (("offset_int16.tif", 900), ("lowest_void_float32.tif", 500)):
            result = cv("points", site, mobiles, "--origine", sample(20, 20).replace(" ", ","),
                        "--terrain", os.path.join(fixtures, name))
            found = rows(result.stdout) if result.returncode == 0 else [{}, {}, {}]
            dz = offset_z(ground, "0.03", ground, "0.0015", 1.5, 0.9)
            want = liaison_figures(liaison, folder, ["-0.8", "0", "0", "90", "0", "900", "20", "3",
                                                     "exemple", "1"], ["0.7", "0.9", shortest32(dz), "0", "0"])
            got = [found[0].get(k) for k in ("horizontal_dB", "vertical_dB", "distance_km",
                                             "propagation_dB", "puissance_dBm")]
            check(got == want and found[0].get("sol_mobile_m") == f"{ground}.00",
                  f"{name}: budget {got}, liaison {want}: {result.stderr!r}")
            voids = name.startswith("lowest")
            check((found[1].get("visibilite") == "indefini") == voids and
                  (found[2].get("sol_mobile_m") == "indefini") == voids and
                  (result.stderr.count(b"vide du modele de terrain") == 1) == voids,
                  f"{name}: the paths over the voids {found[1:]} {result.stderr!r}")

        # A unit of heights that is neither metres nor feet, and tiles of
        # two scales: refused, naming the file and the unit, or the tiles.
        unknown = os.path.join(fixtures, "unknown_unit.tif")
        result = cv("points", site, mobiles, "--origine", sample(20, 20).replace(" ", ","), "--terrain",
                    unknown)
        check(result.returncode == 1 and result.stdout == b"" and result.stderr.decode() ==
              f"couverture: MNT « {unknown} » : unite de hauteur « cm » inconnue "
              "(m, ft ou US survey foot attendus)\n", f"unknown unit: {result.returncode} {result.stderr!r}")
        scales = os.path.join(fixtures, "scales")
        result = cv("points", site, mobiles, "--origine", sample(20, 20).replace(" ", ","), "--terrain",
                    scales)
        check(result.returncode == 1 and result.stderr.decode().startswith(
            f"couverture: les tuiles « {scales}/tuile_0.tif » et « {scales}/tuile_1.tif » n'ont pas "
            "la meme echelle de hauteurs (echelle 0.1,"), f"two scales: {result.stderr!r}")

        # Bad calls (status 2) and bad inputs (status 1): a message, nothing written.
        ridge_site = write("ridge.txt", "45.5 5.4 0.03 90 0 900 20 3 exemple 1\n")
        bad = write("bad.txt", "# une ligne\n95 5.4 0.03 90 0 900 20 3 exemple 1\n")
        mobiles = write("m.txt", "45.5 5.6 0.002\n45.5 195.6 0.002\n")
        # The tile spans 5 to 6 E: the third mobile is the first beyond it.
        off_tile = write("hors.txt", "45.5 5.6 0.002\n45.6 5.9 0.002\n45.5 6.4 0.002\n45.5 7 0.002\n")
        low_site = write("low.txt", "# sous ITM\n45.5 5.4 0.0004 90 0 900 20 3 exemple 1\n")
        off_antenna = write("antenne_hors.txt", "45.5 6.4 0.03 90 0 900 20 3 exemple 1\n")
        swapped = write("inverse.txt", "45.5 5.4 0.03 90 0 900 20 3 exemple 1\n"
                        "5.45 45.5 0.03 90 0 900 20 3 exemple 1\n")
        cases = [
            # ITM has no value under 0.5 m: refused before any cell, as Hata at 0 m.
            (["carte", ridge_site, "--geo", "--terrain", ridge, "--modele", "itm"], 2,
             "--z : itm n'a pas de valeur a une hauteur du mobile de 0 m (domaine de validite : "
             "0.5 a 3000 m)"),
            (["carte", low_site, "--geo", "--terrain", ridge, "--modele", "itm", "--z", "0.0015"], 1,
             "low.txt:2: itm n'a pas de valeur a une hauteur de l'antenne de 0.4 m"),
            (["points", low_site, "--geo", "--terrain", ridge, "--modele", "itm", "--mobile",
              "45.5,5.5,0.0015"], 1, "low.txt:2: itm n'a pas de valeur"),
            (["carte", ridge_site, "--geo", "--terrain", os.path.join(fixtures, "not_a_dem.hgt")], 1,
             "not_a_dem.hgt"),
            (["carte", bad, "--geo", "--terrain", ridge], 1, "bad.txt:2: latitude 95"),
            (["points", ridge_site, mobiles, "--geo", "--terrain", ridge], 1, "m.txt:2: longitude 195.6"),
            # An antenna off the ground stays an error, and so does profil's mobile.
            (["points", off_antenna, off_tile, "--geo", "--terrain", ridge], 1,
             f"couverture: {off_antenna}:1: MNT « {ridge} » : l'antenne 1 (« 45.5 6.4 » : "),
            (["points", swapped, off_tile, "--geo", "--origine", "45.5,5.5", "--terrain", ridge], 2,
             f"couverture: {swapped}:2: l'antenne 2 (« 5.45 45.5 ») a "),
            (["carte", path("frame.txt"), "--terrain", ridge], 2, "--origine"),
            (["carte", path("frame.txt"), "--geotiff", path("e.tif")], 2, "--origine"),
            (["carte", ridge_site, "--geo", "--terrain", ridge, "--zone", "-5,5,40,60"], 1,
             "nord-ouest"),
            (["carte", ridge_site, "--geo", "--terrain", ridge, "--zone", "-5,5,300,310"], 2,
             "de l'origine du repere"),
            (["carte", ridge_site, "--geo", "--terrain", ridge, "--visibilite", "--pas-profil",
              "0.0001"], 1, "10000000 au plus"),
            (["carte", ridge_site, "--geo", "--modele", "deygout"], 2, "--terrain"),
            (["carte", ridge_site, "--geo", "--terrain", ridge, "--permittivite", "10"], 2,
             "--modele itm"),
            (["carte", ridge_site, "--geo", "--terrain", ridge, "--geotiff", ridge_site], 2,
             "c'est le fichier lu"),
            (["carte", ridge_site, "--geo", "--terrain", ridge, "--geotiff",
              os.path.join(ridge, "N45E005.hgt")], 2, "c'est le fichier lu"),
        ]
        for args, status, part in cases:
            for name in ("e.svg", "e.csv", "e.tif", "e.kml", "e_carte.png", "e_legende.png"):
                if os.path.exists(path(name)):
                    os.remove(path(name))
            extra = [] if "--geotiff" in args else ["--geotiff", path("e.tif")]
            if args[0] == "carte":
                extra += ["-o", path("e.svg"), "--grille", path("e.csv")]
                if "--origine" not in args and "--geo" in args and "--visibilite" not in args:
                    extra += ["--kml", path("e.kml")]
            else:
                extra = []
            result = cv(*args, *extra)
            err = result.stderr.decode()
            check(result.returncode == status and part in err,
                  f"{args[:1] + args[2:]}: status {result.returncode}, {err!r}")
            check(not any(os.path.exists(path(n)) for n in ("e.svg", "e.csv", "e.tif", "e.kml",
                                                            "e_carte.png", "e_legende.png")),
                  f"{args[2:]}: an output was written")
            check(not any(".tmp-" in n for n in os.listdir(folder)), f"{args[2:]}: a temporary left")
        site_errors(cv, ridge, ridge_site, swapped, off_tile, path, write)
        default_zone_on_relief(cv, source, path, write)
        terrain_folder(cv, ridge, ridge_site, path, folder)
        pair_alone(cv, source, write)

        # A void in points: the row is undefined, said once, in the
        # singular for its one row.
        site = write("void.txt", "45.5 5.45 0.03 90 0 900 20 3 exemple 1\n")
        result = cv("points", site, "--geo", "--mobile", "45.5,5.5,0.002", "--terrain", plateau)
        row = rows(result.stdout)[0]
        check(result.returncode == 0 and row["puissance_dBm"] == "indefini" and
              row["sol_mobile_m"] == "indefini" and result.stderr.decode().splitlines() ==
              ["couverture: avertissement : 1 ligne indefinie : le trajet passe par un vide du "
               "modele de terrain"],
              f"void in points: {row} {result.stderr!r}")
    return check.verdict()


if __name__ == "__main__":
    sys.exit(main())
