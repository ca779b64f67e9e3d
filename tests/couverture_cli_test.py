#!/usr/bin/env python3
"""couverture through the real executable: points against liaison itself
on the same answers; a map's cells against points at the same places, its
summary against the cells; the same bytes whatever the number of threads;
each pixel's colour against the key's for its cell's power; the SVG as XML
with the PNG inside, the antennas and their azimuths where they stand; the
default zone and step; bad calls and bad inputs, which write nothing."""
import base64
import os
import re
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

from cli_support import (Checks, float32, liaison_figures, png_chunks, png_indices, png_palette,
                         run)

SITE = """# Trois secteurs sur le fichier d'exemple, et une omni au loin
0 0 0.03 0 -2 900 20 3 exemple 1
0 0 0.03 120 -2 900 20 3 exemple 1
0 0 0.03 240 -2 900 20 3 exemple.txt 1
2.5 -1 0.02 0 0 1800 5 1 exemple 4
"""
MOBILES = """# x y z [gain perte]
1.5 -0.8 0
1,2,0,1.5,0.5
-3;0;0.001
0 0 0.03
0.2 0.1 0 0 2
"""


def to_float(text):
    return float32(text.replace(",", "."))


SVG = "{http://www.w3.org/2000/svg}"


def key_of(root):
    """The map's key: (low, high, colour) a swatch, from its label ("A a B",
    "≥ A", "< A"), and the colour of "indefini"."""
    ranges, undefined = [], None
    children = list(root)
    for swatch, label in zip(children, children[1:]):
        if swatch.tag != SVG + "rect" or label.tag != SVG + "text":
            continue
        text, colour = label.text or "", swatch.get("fill")
        number = r"(-?[0-9.]+)"
        if text == "indefini":
            undefined = colour
        elif m := re.fullmatch(number + " a " + number, text):
            ranges.append((float(m.group(1)), float(m.group(2)), colour))
        elif m := re.fullmatch("≥ " + number, text):
            ranges.append((float(m.group(1)), float("inf"), colour))
        elif m := re.fullmatch("< " + number, text):
            ranges.append((float("-inf"), float(m.group(1)), colour))
    return sorted(ranges), undefined


def cell_noun(n):
    """French counts: one for 1 only."""
    return "cellule" if n == 1 else "cellules"


def expected_summary(cells, width, height, step, threshold, antennas):
    """The summary of a map's cells (x, y, antenne, puissance_dBm): covered
    at or above the threshold, each antenna's share as best server."""
    total = len(cells)
    defined = [(int(a), to_float(p)) for _, _, a, p in cells if p != "indefini"]
    covered = [a for a, p in defined if p >= threshold]

    def share(n):
        return "%d %s (%.2f %%), %.2f km2" % (n, cell_noun(n), 100.0 * n / total, n * (step * step))

    lines = ["Grille : %d x %d cellules de %g km (%d %s)" % (width, height, step, total,
                                                             cell_noun(total)),
             "Cellules indefinies : %d" % (total - len(defined))]
    if defined:
        lines.append("Puissance : de %.2f a %.2f dBm" % (min(p for _, p in defined),
                                                         max(p for _, p in defined)))
    else:
        lines.append("Puissance : indefinie dans toutes les cellules")
    lines.append("Seuil %g dBm : %s" % (threshold, share(len(covered))))
    lines += ["  antenne %d : %s" % (a, share(covered.count(a))) for a in range(1, antennas + 1)]
    return "".join(line + "\n" for line in lines)


def main():
    couverture, liaison, source = sys.argv[1:4]
    data = os.path.join(source, "data")
    check = Checks("couverture")

    with tempfile.TemporaryDirectory() as folder:
        site = os.path.join(folder, "site.txt")
        mobiles = os.path.join(folder, "mobiles.txt")
        with open(site, "w") as f:
            f.write(SITE.replace("exemple", os.path.join(data, "exemple")))
        with open(mobiles, "w") as f:
            f.write(MOBILES)

        # points against liaison, row by row.
        got = run([couverture, "points", site, mobiles])
        check(got.returncode == 0 and not got.stderr, f"points: {got.returncode} {got.stderr!r}")
        rows = got.stdout.decode().split("\r\n")
        check(rows[0] == "mobile,x,y,z,antenne,horizontal_dB,vertical_dB,distance_km,"
                         "propagation_dB,puissance_dBm", f"header {rows[0]!r}")
        check(rows[-1] == "" and len(rows) == 2 + 5 * 4, f"{len(rows)} rows")
        antennas = [line.split() for line in SITE.splitlines() if line and line[0] != "#"]
        mobile_lines = [line.replace(",", " ").replace(";", " ").split()
                        for line in MOBILES.splitlines() if line and line[0] != "#"]
        for row in rows[1:-1]:
            fields = row.split(",")
            m, a = int(fields[0]), int(fields[4])
            antenna = antennas[a - 1][:8] + ["exemple", antennas[a - 1][9]]
            mobile = (mobile_lines[m - 1] + ["0", "0"])[:5]
            want = liaison_figures(liaison, data, antenna, mobile)
            check(fields[5:] == want, f"points row {row!r}, liaison {want}")
        check("indefini" in got.stdout.decode(), "the mobile on the antennas is undefined")

        # --meilleure keeps each mobile's row of highest power, ties to the
        # first, as picked here from every row; --exact and --separateur;
        # mobiles from standard input.
        typed = b"1.5 -0.8 0\n0 0 0.03\n-1 -1 0\n"
        every = run([couverture, "points", site, "--exact", "--separateur", ";"], input=typed)
        best = run([couverture, "points", site, "--meilleure", "--exact", "--separateur", ";"],
                   input=typed)
        every_rows = [r.split(";") for r in every.stdout.decode().split("\r\n")[1:-1]]
        chosen = []
        for m in range(1, 4):
            mine = [r for r in every_rows if r[0] == str(m)]
            finite = [r for r in mine if r[9] != "indefini"]
            top = max((to_float(r[9]) for r in finite), default=None)
            chosen.append(next((r for r in finite if to_float(r[9]) == top), mine[0]))
        best_rows = [r.split(";") for r in best.stdout.decode().split("\r\n")[1:-1]]
        check(best_rows == chosen, f"best rows {best_rows}, expected {chosen}")
        # The exact figures are those that "%.2f" rounds to the default ones,
        # decimal commas under ';'.
        rounded = run([couverture, "points", site, "--separateur", ";"], input=typed)
        rounded_rows = [r.split(";") for r in rounded.stdout.decode().split("\r\n")[1:-1]]
        for exact, shown in zip(every_rows, rounded_rows):
            check([f if f == "indefini" else ("%.2f" % to_float(f)).replace(".", ",")
                   for f in exact[5:]] == shown[5:]
                  and exact[:5] == shown[:5], f"exact {exact} against {shown}")

        # The default choices, named, are the defaults: the same bytes.
        named = run([couverture, "points", site, mobiles, "--modele", "espace-libre",
                     "--arriere", "y"])
        check(named.stdout == got.stdout and not named.stderr, "named defaults differ")
        # Another model: two last columns that name the choices, the model's loss, undefined
        # figures for a mobile on the ground, one warning per parameter and
        # one for the ground.
        hata = run([couverture, "points", site, "--modele", "hata-urbain", "--arriere", "azimut"],
                   input=b"1.5 -0.8 0.0015\n0.3 0.2 0.0015\n0.2 0.1 0.0015\n1 1 0\n")
        lines = hata.stdout.decode().split("\r\n")
        check(lines[0] == "mobile,x,y,z,antenne,horizontal_dB,vertical_dB,distance_km,"
              "propagation_dB,puissance_dBm,modele,arriere", f"hata header {lines[:1]}")
        ground = [line.split(",") for line in lines[1:-1] if line.startswith("4,")]
        check(len(ground) == 4 and all(r[8:] == ["indefini", "indefini", "hata-urbain", "azimut"]
                                       for r in ground),
              f"ground rows {ground}")
        # The omnidirectional antenna, at 1800 MHz and 20 m, gives the first
        # frequency and height; the second mobile the first short distance.
        check(hata.stderr.decode().splitlines() == [
            "couverture: avertissement : hata-urbain : frequence 1800 MHz hors du domaine de "
            "validite (150 a 1500 MHz) ; les valeurs sont calculees quand meme",
            "couverture: avertissement : hata-urbain : hauteur de l'antenne 20 m hors du domaine "
            "de validite (30 a 200 m) ; les valeurs sont calculees quand meme",
            "couverture: avertissement : hata-urbain : distance 0.360555 km hors du domaine de "
            "validite (1 a 20 km) ; les valeurs sont calculees quand meme",
            "couverture: avertissement : hata-urbain n'a pas de valeur a une hauteur du mobile de "
            "0 m (domaine de validite : 1 a 10 m) ; les lignes concernees sont indefinies"],
            f"warnings {hata.stderr!r}")
        check(b"nan" not in hata.stdout, "a NaN shown")
        bad = run([couverture, "points", site, "--modele", "okumura"], input=b"")
        check(bad.returncode == 2 and "--modele : modele inconnu" in bad.stderr.decode(),
              f"unknown model: {bad.returncode}")

        # A map's cells against points at the same places.
        grid = os.path.join(folder, "grille.csv")
        svg = os.path.join(folder, "carte.svg")
        png = os.path.join(folder, "carte.png")
        place = ["--zone", "-3,4,-2.5,2", "--pas", "0.25", "--z", "0.0015"]
        args = [couverture, "carte", site, "-o", svg, "--png", png, "--grille", grid,
                "--seuil", "-50"] + place
        made = run(args + ["--fils", "1"])
        check(made.returncode == 0, f"carte: {made.returncode} {made.stderr!r}")
        with open(grid, "rb") as f:
            table = f.read()
        cells = table.decode().split("\r\n")
        check(cells[0] == "x,y,antenne,puissance_dBm" and len(cells) == 2 + 28 * 18,
              f"grid of {len(cells)} lines")
        cells = [c.split(",") for c in cells[1:-1]]
        # The summary of these cells, which are checked against points below:
        # 7 / 0.25 by 4.5 / 0.25 cells, some below the threshold, each
        # antenna the best server of its own number of covered cells.
        summary = expected_summary(cells, 28, 18, 0.25, -50, 4)
        check(made.stdout.decode() == summary, f"summary {made.stdout!r}, expected {summary!r}")
        shares = re.findall(r"antenne \d : (\d+) cellules", summary)
        check(re.search(r"Seuil -50 dBm : [1-9]\d* cellules \((?!100\.00)", summary) and
              len(set(shares)) == 4 and "0" not in shares, f"a summary that shows little: {summary!r}")
        places = "".join(f"{x} {y} 0.0015\n" for x, y, _, _ in cells)
        again = run([couverture, "points", site, "--meilleure", "--exact"], input=places.encode())
        points = [r.split(",") for r in again.stdout.decode().split("\r\n")[1:-1]]
        check(len(points) == len(cells), f"{len(points)} points for {len(cells)} cells")
        for (x, y, antenna, power), p in zip(cells, points):
            check([x, y, antenna, power] == [p[1], p[2], p[4], p[9]],
                  f"cell {x} {y}: {antenna} {power}, points {p}")

        # The same with a model and the azimuth rule, cells against points.
        modelled = run(args + ["--modele", "cost231", "--arriere", "azimut", "--fils", "3"])
        check(modelled.returncode == 0, f"modelled map: {modelled.stderr!r}")
        with open(grid, "rb") as f:
            cells_cost = [c.split(",") for c in f.read().decode().split("\r\n")[1:-1]]
        again = run([couverture, "points", site, "--meilleure", "--exact", "--modele", "cost231",
                     "--arriere", "azimut"], input=places.encode())
        points = [r.split(",") for r in again.stdout.decode().split("\r\n")[1:-1]]
        check([[c[2], c[3], c[4:]] for c in cells_cost] == [[p[4], p[9], p[10:]] for p in points]
              and cells_cost[0][4:] == ["cost231", "azimut"],
              "cost231 cells differ from points")
        named = [re.match(r"couverture: avertissement : cost231 : (.*?) [-0-9.e+]+ (MHz|m|km) hors",
                          line).group(1) for line in modelled.stderr.decode().splitlines()]
        # 900 MHz is below COST-231's range, the omni stands at 20 m, cells
        # lie nearer than 1 km.
        check(sorted(named) == ["distance", "frequence", "hauteur de l'antenne"], f"warnings {named}")
        root = ElementTree.parse(svg).getroot()
        titles = [t.text for t in root.iter("{http://www.w3.org/2000/svg}text")]
        check(f"Couverture : {site} (modele: cost231; arriere: azimut)" in titles,
              f"modelled title missing: {titles[:2]}")
        made = run(args + ["--fils", "1"])

        # The same bytes whatever the number of threads.
        with open(svg, "rb") as f:
            one = f.read()
        with open(png, "rb") as f:
            raster = f.read()
        for threads in ("2", "3", "7"):
            again = run(args + ["--fils", threads])
            check(again.stdout == made.stdout, f"summary differs with {threads} threads")
            for name, want in ((svg, one), (png, raster), (grid, table)):
                with open(name, "rb") as f:
                    check(f.read() == want, f"{name} differs with {threads} threads")

        # Each pixel has the colour that the key gives to its cell's power,
        # row 0 at the top; the palette holds the key's ten colours.  At
        # -45 dBm the cells (-68.4 to -28.3 dBm) fall in the classes from
        # below -65 to -35 a -25, at -85 dBm from -75 a -65 to at least -35.
        # A site of one antenna gives the undefined cell, the centre of the
        # zone on the antenna itself.
        lone = os.path.join(folder, "seul.txt")
        with open(lone, "w") as f:
            f.write(f"0 0 0.03 30 -2 900 20 3 {os.path.join(data, 'exemple')} 1\n")
        key_svg, key_png, key_grid = (os.path.join(folder, "cle." + e) for e in ("svg", "png", "csv"))
        outputs = ["-o", key_svg, "--png", key_png, "--grille", key_grid]
        lone_args = [couverture, "carte", lone, "--zone", "-1.25,1.25,-1.25,1.25", "--pas", "0.5",
                     "--z", "0.03"]
        maps = [([couverture, "carte", site, "--seuil", "-45"] + place, cells, 28, 4),
                ([couverture, "carte", site, "--seuil", "-85"] + place, cells, 28, 4),
                (lone_args, None, 5, 1)]
        seen = set()
        for map_args, map_cells, columns, count in maps:
            drawn = run(map_args + outputs)
            with open(key_png, "rb") as f:
                raster_here = f.read()
            if map_cells is None:
                with open(key_grid, "rb") as f:
                    map_cells = [c.split(",") for c in f.read().decode().split("\r\n")[1:-1]]
                check(drawn.stdout.decode() == expected_summary(map_cells, 5, 5, 0.5, -100, count),
                      f"summary of the lone antenna: {drawn.stdout!r}")
            ranges, undefined = key_of(ElementTree.parse(key_svg).getroot())
            colours = [c for _, _, c in ranges] + [undefined]
            chunks = png_chunks(raster_here)
            palette, pixels = png_palette(chunks), png_indices(chunks)
            check(len(ranges) == 9 and len(set(colours)) == 10 and sorted(palette) == sorted(colours),
                  f"key {ranges} {undefined}, palette {palette}")
            for k, (x, y, antenna, power) in enumerate(map_cells):
                shown = palette[pixels[k // columns][k % columns]]
                value = None if power == "indefini" else to_float(power)
                want = undefined if value is None else next(
                    (c for low, high, c in ranges if low <= value < high), None)
                seen.add(want)
                if shown != want:
                    named = " ".join(map_args[2:])
                    check.fail(f"{named}: cell {x} {y} of {power} dBm is {shown}, "
                               f"the key says {want}")
                    break
        check(len(seen) == 10, f"only {len(seen)} colours seen in the maps")
        # A zone of one cell, on the antenna: no power anywhere.
        drawn = run([couverture, "carte", lone, "--zone", "-0.25,0.25,-0.25,0.25", "--pas", "0.5",
                     "--z", "0.03"] + outputs)
        with open(key_grid, "rb") as f:
            map_cells = [c.split(",") for c in f.read().decode().split("\r\n")[1:-1]]
        check(map_cells == [["0", "0", "0", "indefini"]] and
              drawn.stdout.decode() == expected_summary(map_cells, 1, 1, 0.5, -100, 1),
              f"summary of an undefined cell: {drawn.stdout!r}")

        # The SVG: XML with the title, the same PNG inside, four antennas.
        root = ElementTree.parse(svg).getroot()
        ns = {"s": "http://www.w3.org/2000/svg"}
        texts = [t.text for t in root.iter("{http://www.w3.org/2000/svg}text")]
        check("Couverture : " + site in texts, f"title missing in {texts[:3]}")
        image = root.find(".//s:image", ns)
        href = image.get("{http://www.w3.org/1999/xlink}href")
        check(base64.b64decode(href.split(",", 1)[1]) == raster, "the SVG embeds another PNG")
        check(len(root.findall(".//s:circle", ns)) == 4 + 1, "four antennas and the key's")

        # By default the zone is the antennas' box widened by 5 km, x from
        # -5 to 7.5 and y from -6 to 5 km, and the step its width over 1000:
        # 0.0125 km, 1000 x 880 cells.  Each antenna is drawn where it
        # stands, its arrow 36 px long towards its azimuth, clockwise from
        # up: 0 up, 120 right and down (31.18, 18), 240 left and down.
        whole = run([couverture, "carte", site, "-o", svg])
        check(whole.stdout.decode().startswith(
            "Grille : 1000 x 880 cellules de 0.0125 km (880000 cellules)\n"),
            f"default zone: {whole.stdout!r}")
        root = ElementTree.parse(svg).getroot()
        image = root.find(".//s:image", ns)
        left, top = float(image.get("x")), float(image.get("y"))
        across, down = float(image.get("width")), float(image.get("height"))
        marks = root.find("s:g", ns)
        arrows = [[float(line.get(a)) for a in ("x1", "y1", "x2", "y2")]
                  for line in marks.findall("s:line", ns)]
        dots = [[float(c.get("cx")), float(c.get("cy"))] for c in marks.findall("s:circle", ns)]
        sides = {0: (0, -36), 120: (31.18, 18), 240: (-31.18, 18)}
        for k, line in enumerate(antennas):
            x, y, azimuth = float(line[0]), float(line[1]), int(line[3])
            at = [left + (x + 5) / 12.5 * across, top + (5 - y) / 11 * down]
            dx, dy = sides[azimuth]
            want = at + [at[0] + dx, at[1] + dy]
            check(len(arrows) == len(dots) == 4 and
                  all(abs(a - b) < 0.006 for a, b in zip(arrows[k] + dots[k], want + at)),
                  f"antenna {k + 1}: arrow {arrows[k:k + 1]}, expected {want}")

        # Bad calls: status 2, nothing written.
        out = os.path.join(folder, "rien.svg")
        for extra, message in [
                (["--zone", "1,1,0,1"], "zone vide"),
                (["--zone", "0,1,2,1"], "zone vide"),
                (["--zone", "0,1,0"], "--zone : XMIN,XMAX,YMIN,YMAX attendu"),
                (["--pas", "0"], "le pas doit etre un nombre positif"),
                (["--pas", "-1"], "le pas doit etre un nombre positif"),
                (["--pas", "x"], "--pas : nombre attendu"),
                (["--zone", "0,100000,0,100000", "--pas", "1"], "plus de 1000000000 cellules"),
                (["--zone", "0,100001,0,1", "--pas", "1"], "plus de 100000 colonnes"),
                (["--fils", "0"], "--fils : nombre de 1 a 1024 attendu"),
                (["--couleur", "1"], "option inconnue : --couleur")]:
            bad = run([couverture, "carte", site, "-o", out] + extra)
            check(bad.returncode == 2 and message in bad.stderr.decode(),
                  f"carte {extra}: {bad.returncode} {bad.stderr!r}")
        # A zone so far from 0 that a tick step does not change a double,
        # and a step so large that no figure is defined: maps all the same.
        for extra in (["--zone", "1e16,1.0000000000000004e16,0,4", "--pas", "0.05"],
                      ["--zone", "0,1e-300,0,1e-300", "--pas", "1e300"]):
            far = run([couverture, "carte", site, "-o", os.path.join(folder, "loin.svg")] + extra)
            check(far.returncode == 0 and b"nan" not in far.stdout and b"inf" not in far.stdout,
                  f"carte {extra}: {far.returncode} {far.stdout!r}")
        # The one cell of 1e300 km has an area beyond a double, yet no cell
        # covered is 0 km2.
        check(far.stdout.decode() == "Grille : 1 x 1 cellules de 1e+300 km (1 cellule)\n"
              "Cellules indefinies : 1\nPuissance : indefinie dans toutes les cellules\n"
              "Seuil -100 dBm : 0 cellules (0.00 %), 0.00 km2\n" +
              "".join(f"  antenne {a} : 0 cellules (0.00 %), 0.00 km2\n" for a in range(1, 5)),
              f"summary of a cell too large: {far.stdout!r}")
        bad = run([couverture, "carte", site])
        check(bad.returncode == 2 and bad.stderr.decode() ==
              "couverture: une sortie -o CARTE.svg attendue\n"
              "usage : couverture carte ANTENNES -o CARTE.svg [options]\n"
              "voir 'couverture carte --help'\n",
              f"carte without -o: {bad.returncode} {bad.stderr!r}")
        with open(os.path.join(folder, "faux.txt"), "w") as f:
            f.write(SITE.replace("exemple", os.path.join(data, "exemple")) +
                    "0 0 0 400 0 900 20 3 exemple 1\n")
        bad = run([couverture, "carte", os.path.join(folder, "faux.txt"), "-o", out])
        check(bad.returncode == 1 and bad.stderr.decode() ==
              "couverture: " + os.path.join(folder, "faux.txt") + ":6: azimut 400 hors de [0, 360)\n",
              f"bad antenna: {bad.returncode} {bad.stderr!r}")
        check(not [n for n in os.listdir(folder) if n.startswith("rien")], "a refused map left a file")
        for args, status, text in [
                (["--help"], 0, "usage : couverture COMMANDE"),
                (["carte", "--help"], 0, "--zone XMIN,XMAX,YMIN,YMAX"),
                ([], 2, "commande attendue"),
                (["trace"], 2, "commande inconnue : trace"),
                (["points"], 2, "ANTENNES et au plus un fichier MOBILES attendus"),
                (["points", site, "--separateur", "|"], 2, "--separateur : ',' ou ';' attendu")]:
            got = run([couverture] + args)
            check(got.returncode == status and text in (got.stdout + got.stderr).decode(),
                  f"couverture {args}: {got.returncode}")
        # serve's own usage for its refusals, and the prefix of any input's.
        for args, text in [(["serve", "--zone", "1,2", site], "usage : couverture serve"),
                           (["serve", os.path.join(data, "relief.tif"), "--port", "0"],
                            f"couverture: {os.path.join(data, 'relief.tif')}:1: 10 champs")]:
            got = run([couverture] + args)
            check(got.returncode != 0 and text in got.stderr.decode(),
                  f"couverture {args}: {got.returncode} {got.stderr!r}")
        switched_off(check, couverture, data, folder)
    return check.verdict()


def switched_off(check, couverture, data, folder):
    """The three sectors with the second switched off: the map of the
    first and third, whose cells keep their numbers (3 for the third), the
    summary saying it off, points without its rows; every one off, or an
    eleventh field other than eteinte, refused."""
    with open(os.path.join(data, "trois_secteurs.txt")) as f:
        lines = [line.replace("exemple", os.path.join(data, "exemple")) for line in f]
    sites = [i for i, line in enumerate(lines) if line.strip() and not line.startswith("#")]
    def written(name, edit):
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write("".join(edit(i, line) for i, line in enumerate(lines)))
        return path
    off = written("off.txt", lambda i, line: line.rstrip("\n") + " eteinte\n" if i == sites[1] else line)
    two = written("two.txt", lambda i, line: "" if i == sites[1] else line)
    grid = ["--pas", "0.5", "--zone", "-5,5,-5,5"]
    maps = {}
    for name, path in (("off", off), ("two", two)):
        got = run([couverture, "carte", path, "-o", os.path.join(folder, name + ".svg"), "--grille",
                   os.path.join(folder, name + ".csv")] + grid)
        with open(os.path.join(folder, name + ".csv")) as f:
            maps[name] = (got.returncode, got.stdout.decode().splitlines(), f.read().splitlines())
    (off_status, off_summary, off_cells), (_, two_summary, two_cells) = maps["off"], maps["two"]
    renumbered = [",".join(c[:2] + ["3" if c[2] == "2" else c[2]] + c[3:])
                  for c in (line.split(",") for line in two_cells)]
    check(off_status == 0 and off_cells == renumbered and any(c.split(",")[2] == "3" for c in off_cells),
          f"the map with a sector off: {off_cells[:3]} against {renumbered[:3]}")
    check(off_summary == two_summary[:-1] + ["  antenne 2 : eteinte", two_summary[-1].replace("antenne 2", "antenne 3")],
          f"the summary with a sector off: {off_summary} against {two_summary}")
    rows = run([couverture, "points", off, "--mobile", "1,1,0"]).stdout.decode().splitlines()
    check([r.split(",")[4] for r in rows[1:]] == ["1", "3"], f"points with a sector off: {rows}")
    every = written("every.txt", lambda i, line: line.rstrip("\n") + " eteinte\n" if i in sites else line)
    other = written("other.txt", lambda i, line: line.rstrip("\n") + " eteint\n" if i == sites[1] else line)
    for args, said in [
            (["carte", every, "-o", os.path.join(folder, "every.svg")], f"couverture: {every}: toutes les antennes sont eteintes\n"),
            (["points", every, "--mobile", "1,1,0"], f"couverture: {every}: toutes les antennes sont eteintes\n"),
            (["points", other, "--mobile", "1,1,0"],
             f"couverture: {other}:{sites[1] + 1}: 10 champs attendus (x y z azimut tilt frequence puissance "
             "perte fichier numero), 11 lus\n")]:
        got = run([couverture] + args)
        check(got.returncode == 1 and got.stdout == b"" and got.stderr.decode() == said,
              f"{args[:1]}: {got.returncode} {got.stderr!r}")
    check(not os.path.exists(os.path.join(folder, "every.svg")), "a map of no antenna written")


if __name__ == "__main__":
    sys.exit(main())
