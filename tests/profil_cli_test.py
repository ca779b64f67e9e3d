#!/usr/bin/env python3
"""couverture profil through the real executable, on the analytic
elevation models of tests/terrain/make_fixtures.py: the profile's table
against figures worked by hand, the budget against liaison on the same
offset, a Lambert-93 model, and bad calls and inputs, which write nothing;
the picture's ground against the table, and its edges' labels inside it.

  profil_cli_test.py COUVERTURE LIAISON SOURCE FIXTURES
"""
import array
import math
import os
import re
import shutil
import sys
import xml.etree.ElementTree as ElementTree

from cli_support import Checks, Folder, float32, liaison_figures, named_figures, run

check = Checks("profil")


SVG = "{http://www.w3.org/2000/svg}"
# DejaVu Sans's advances (its hmtx table, 2048 units an em), the widest of
# the common sans-serif faces, for the characters of a label "nu = 1.23".
ADVANCE = {**{d: 1303 / 2048 for d in "0123456789"}, ".": 651 / 2048, " ": 651 / 2048,
           "=": 1716 / 2048, "-": 739 / 2048, "\u03bd": 1144 / 2048}
ASCENT, DESCENT = 0.73, 0.24  # em: DejaVu Sans's digits' height, its descenders


def write_walls(folder, walls, base=100):
    """A 3" tile N45E005 of `base` m with walls one sample wide: {column:
    height} over rows 590 to 610, so along 45.5 N (row 600), sample c at
    5 + c/1200 E."""
    heights = array.array("h", [base]) * (1201 * 1201)
    for column, height in walls.items():
        for row in range(590, 611):
            heights[row * 1201 + column] = height
    if sys.byteorder == "little":
        heights.byteswap()
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "N45E005.hgt"), "wb") as f:
        heights.tofile(f)


def text_box(t):
    """A text's box (left, top, right, bottom) in px, as DejaVu Sans lays it."""
    size = float(t.get("font-size"))
    width = sum(ADVANCE[c] for c in t.text) * size
    x, y = float(t.get("x")), float(t.get("y"))
    left = {"start": x, "end": x - width, "middle": x - width / 2}[t.get("text-anchor", "start")]
    return left, y - ASCENT * size, left + width, y + DESCENT * size


def check_labels(name, root):
    """Every edge's label inside the picture, below the key's row (its
    marks and texts, descenders included), and clear of the others."""
    width, height = float(root.get("width")), float(root.get("height"))
    key_texts = ("rayon direct", "premier ellipsoide de Fresnel", "obstacle au-dessus du rayon",
                 "dans l'ellipsoide")
    key_y = [float(t.get("y")) for t in root.iter(SVG + "text") if t.text in key_texts]
    key_bottom = max(key_y) + DESCENT * 12
    labels = [t for t in root.iter(SVG + "text") if t.text and t.text.startswith("\u03bd = ")]
    boxes = [text_box(t) for t in labels]
    check(len(key_y) == 4 and labels, f"{name}: key {key_y}, labels {len(labels)}")
    for t, (left, top, right, bottom) in zip(labels, boxes):
        check(0 <= left and right <= width and key_bottom < top and bottom <= height,
              f"{name}: {t.text} at {left:.1f}..{right:.1f} x {top:.1f}..{bottom:.1f}, "
              f"picture {width} x {height}, key's row down to {key_bottom:.1f}")
    for i, a in enumerate(boxes):
        for b in boxes[:i]:
            check(not (a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]),
                  f"{name}: labels {a} and {b} meet")
    return [t.get("text-anchor") for t in labels]


def polygon_points(element):
    numbers = [float(v) for v in re.split(r"[ ,]+", element.get("points").strip())]
    return list(zip(numbers[0::2], numbers[1::2]))


def check_ground_against_table(root, rows):
    """The ground's polyline is the table's sol_m + courbure_m at each
    distance_km, point for point, through the picture's scales as its
    axes' ticks give them (a line through the labelled ticks)."""
    texts = list(root.iter(SVG + "text"))
    frame = next(r for r in root.iter(SVG + "rect") if r.get("fill") == "none")
    bottom = float(frame.get("y")) + float(frame.get("height"))
    left = float(frame.get("x"))
    km = [(float(t.text), float(t.get("x"))) for t in texts
          if t.get("text-anchor") == "middle" and float(t.get("y")) == bottom + 20]
    metres = [(float(t.text), float(t.get("y")) - 4) for t in texts
              if t.get("text-anchor") == "end" and float(t.get("x")) == left - 9]

    def line(pairs):
        (v0, p0), (v1, p1) = pairs[0], pairs[-1]
        return lambda v: p0 + (v - v0) * (p1 - p0) / (v1 - v0)

    x_of, y_of = line(km), line(metres)
    # The ticks themselves on those lines: the scales are straight.
    check(len(km) > 2 and len(metres) > 2 and
          all(abs(x_of(v) - p) < 0.01 for v, p in km) and
          all(abs(y_of(v) - p) < 0.01 for v, p in metres), f"ticks {km} {metres}")
    ground = next(g for g in root.iter(SVG + "polygon") if g.get("fill") == "#d9c49a")
    points = polygon_points(ground)[1:-1]  # the first and last close it on the frame's bottom
    check(len(points) == len(rows), f"ground: {len(points)} points, {len(rows)} rows")
    worst = max(max(abs(px - x_of(d)), abs(py - y_of(g + b)))
                for (px, py), (d, g, b, _, _) in zip(points, rows))
    check(worst < 0.02, f"ground off the table by {worst:.3f} px")


def main():
    couverture, liaison, source, fixtures = sys.argv[1:5]
    with Folder() as work:
        folder, path, sites = work.name, work.path, work.write
        shutil.copy(os.path.join(source, "data", "exemple.txt"), folder)
        ridge = os.path.join(fixtures, "ridge")

        def profil(*args):
            return run([couverture, "profil", *args], cwd=folder)

        # Over the ridge: 5.4 E to 5.6 E along 45.5 N, ground 100 m at both
        # ends, the ridge 400 m high on 5.5 E; masts of 290 m are blocked
        # (the ray's middle at 390 m), masts of 310 m clear it (410 m over
        # the ridge's 400 m and its bulge of some 3.6 m).
        for mast, seen in (("0.29", "non"), ("0.31", "oui")):
            site = sites("ridge.txt", f"45.5 5.4 {mast} 90 0 900 20 3 exemple 1\n")
            result = profil(site, "--geo", "--mobile", f"45.5,5.6,{mast}", "--terrain", ridge,
                            "-o", path("p.svg"), "--csv", path("p.csv"), "--pfl", path("p.pfl"))
            check(result.returncode == 0, f"ridge {mast}: {result.stderr!r}")
            figures = named_figures(result.stdout)
            check(figures["visibilite"] == seen, f"ridge {mast}: visibilite {figures['visibilite']}")
            check(figures["sol_antenne_m"] == "100" and figures["sol_mobile_m"] == "100",
                  f"ridge {mast}: ground at the ends {figures}")
        with open(path("p.csv")) as f:
            lines = f.read().splitlines()
        check(lines[0] == "distance_km,sol_m,courbure_m,rayon_m,fresnel_m", f"header {lines[0]!r}")
        rows = [[float(v) for v in line.split(",")] for line in lines[1:]]
        check(lines[1] == "0,100,0,410,0", f"first row {lines[1]!r}")
        # The length: 0.2 degree of the parallel 45.5 N of WGS84, N cos(phi)
        # d(lambda), N = a / sqrt(1 - e^2 sin^2 phi); the geodesic is shorter
        # by millimetres.
        phi = math.radians(45.5)
        e2 = 0.00669437999014
        parallel = 6378137 / math.sqrt(1 - e2 * math.sin(phi) ** 2) * math.cos(phi) * math.radians(0.2)
        length = rows[-1][0] * 1000
        check(abs(length - parallel) < 1, f"length {length} m, parallel {parallel} m")
        check(figures["distance_sol_km"] == "%.2f" % (parallel / 1000),
              f"distance along the ground {figures['distance_sol_km']}")
        wavelength = 299792458 / 900e6
        ka = 4 / 3 * 6371000
        worst = 0
        for d, ground, bulge, ray, radius in rows:
            d1, d2 = d * 1000, length - d * 1000
            check(ray == 410, f"ray {ray} at {d} km")
            check(100 <= ground <= 400, f"ground {ground} at {d} km")
            worst = max(worst, abs(bulge - d1 * d2 / (2 * ka)),
                        abs(radius - math.sqrt(max(0, wavelength * d1 * d2 / length))))
        check(worst < 1e-4, f"bulge and Fresnel radius off by {worst} m")
        check(max(r[1] for r in rows) == 400, "the ridge's top")
        check_ground_against_table(ElementTree.parse(path("p.svg")).getroot(), rows)
        with open(path("p.pfl")) as f:
            pfl = f.read().split(", ")
        check(int(pfl[0]) == len(rows) - 1, f"pfl np {pfl[0]}, {len(rows)} rows")
        check(abs(float(pfl[1]) * int(pfl[0]) - length) < 1e-2, f"pfl xi {pfl[1]}")
        check([p.strip() for p in pfl[2:]] == [line.split(",")[1] for line in lines[1:]],
              "pfl heights against the table's")

        # The edges' labels: near the right end, and where the ranks'
        # stagger over the highest edges would reach the key's row.
        walls = os.path.join(folder, "walls")
        write_walls(walls, {590: 400, 599: 200})
        label_cases = [
            # A secondary edge on the ridge's top, its label over the key.
            ("ridge, antenna side", "45.5 5.4 0.05", "45.5,5.5046,0.002", ridge, [],
             ["middle", "end"]),
            ("ridge, mobile side", "45.5 5.49 0.05", "45.5,5.5042,0.002", ridge, [],
             ["middle", "start"]),
            # Walls of 400 and 200 m, 650 and 65 m before the mobile: the
            # last one's two edges at the right end, their labels one over
            # the other.
            ("walls at the right end", "45.5 5.4 0.03", "45.5,5.5,0.002", walls,
             ["--pas-profil", "20"], ["middle", "end", "start"]),
        ]
        # Each case's labels by their anchors: the principal's, then those
        # of the edges on the antenna's and the mobile's sides.
        for name, antenna, mobile, dem, more, anchors in label_cases:
            site = sites("edges.txt", f"{antenna} 90 0 900 20 3 exemple 1\n")
            result = profil(site, "--geo", "--mobile", mobile, "--terrain", dem, *more,
                            "-o", path("edges.svg"))
            check(result.returncode == 0, f"{name}: {result.stderr!r}")
            shown = check_labels(name, ElementTree.parse(path("edges.svg")).getroot())
            check(shown == anchors, f"{name}: labels {shown}, not {anchors}")

        # The budget is liaison's on the offset (x, y, dz): sites in frame km.
        site = sites("frame.txt", "-7.8 0 0.03 90 0 900 20 3 exemple 1\n")
        result = profil(site, "--origine", "45.5,5.5", "--mobile", "7.8,0.5,0.0015", "--terrain",
                        ridge, "-o", path("f.svg"))
        check(result.returncode == 0, f"frame sites: {result.stderr!r}")
        figures = named_figures(result.stdout)
        want = liaison_figures(liaison, folder, ["-7.8", "0", "0", "90", "0", "900", "20", "3",
                                                 "exemple", "1"],
                               ["7.8", "0.5", figures["decalage_vertical_km"], "0", "0"])
        got = [figures[k] for k in ("affaiblissement_horizontal_dB", "affaiblissement_vertical_dB",
                                    "distance_km", "espace_libre_dB", "puissance_dBm")]
        check(got == want, f"budget {got}, liaison {want}")
        # dz = (100 + 1.5) - (100 + 30) - d^2 / (2 k a), d = 15.6080 km.
        d = math.hypot(15.6, 0.5) * 1000
        check(abs(float32(figures["decalage_vertical_km"]) * 1000 - (1.5 - 30 - d * d / (2 * ka))) < 1e-3,
              f"dz {figures['decalage_vertical_km']}")

        # The distance along the ground beside the budget's, from the
        # antenna's top to the mobile's: 500 m from a mast of 300 m to a
        # mobile at 1.5 m, sqrt(500^2 + 298.5^2) = 582.3 m slant.
        site = sites("tall.txt", "-7.8 0 0.3 90 0 900 20 3 exemple 1\n")
        result = profil(site, "--origine", "45.5,5.5", "--mobile", "-7.3,0,0.0015", "--terrain",
                        ridge, "-o", path("t.svg"))
        figures = named_figures(result.stdout) if result.returncode == 0 else {}
        check(figures.get("distance_km") == "0.58" and figures.get("distance_sol_km") == "0.50" and
              list(figures).index("distance_sol_km") == list(figures).index("distance_km") + 1,
              f"distances {figures} {result.stderr!r}")

        # The effective earth radius factor: k = 1 over the ridge, masts of
        # 310 m, 15631.6 m (0.2 degree of the parallel): the bulge in the
        # middle is 7815.8^2 / (2 x 6371000) = 4.7941 m against 3.5956 m for
        # 4/3, r1 = 36.0795 m, so fresnel (10 - 4.7941) / 36.0795 = 0.1443
        # (0.1775 for 4/3); k = 10^6, the largest taken, leaves 4.8 10^-6 m
        # of bulge: 10 / 36.0795 = 0.2772.  The offset, sites in frame km as above: d =
        # 15.6080 km, (100 + 1.5) - (100 + 30) - d^2 / (2 x 1 x 6371000) =
        # -28.5 - 19.1187 = -47.6187 m (-42.8390 m for 4/3).
        site = sites("ridge.txt", "45.5 5.4 0.31 90 0 900 20 3 exemple 1\n")
        for k, fresnel in (("1", "0.14"), ("1.3333333", "0.18"), ("1000000", "0.28")):
            result = profil(site, "--geo", "--mobile", "45.5,5.6,0.31", "--terrain", ridge, "--k", k,
                            "-o", path("k.svg"))
            figures = named_figures(result.stdout) if result.returncode == 0 else {}
            check(figures.get("fresnel") == fresnel, f"k = {k}: {figures} {result.stderr!r}")
        site = sites("frame.txt", "-7.8 0 0.03 90 0 900 20 3 exemple 1\n")
        result = profil(site, "--origine", "45.5,5.5", "--mobile", "7.8,0.5,0.0015", "--terrain",
                        ridge, "--k", "1", "-o", path("k.svg"))
        figures = named_figures(result.stdout) if result.returncode == 0 else {}
        check(abs(float32(figures.get("decalage_vertical_km", "nan")) * 1000 + 47.6187) < 1e-3,
              f"k = 1: the offset {figures} {result.stderr!r}")

        # Lambert-93 (EPSG:2154): the plane 200 + 0.004 (E - 850012.5) +
        # 0.008 (6519987.5 - N) m.
        lambert = os.path.join(fixtures, "lambert93.tif")
        l93_site = sites("l93.txt", "851000 6519000 0.03 90 0 900 20 3 exemple 1\n")
        result = profil(l93_site, "--crs", "EPSG:2154", "--mobile", "853000,6518500,0.002", "--terrain",
                        lambert, "-o", path("l.svg"))
        check(result.returncode == 0, f"lambert-93: {result.stderr!r}")
        figures = named_figures(result.stdout)
        check(abs(float(figures["sol_antenne_m"]) - 211.85) < 1e-3, f"lambert-93 {figures}")
        check(abs(float(figures["sol_mobile_m"]) - 223.85) < 1e-3, f"lambert-93 {figures}")

        # Two tiles named one by one are one mosaic: 500 m west of 6 E, 600 m east.
        mosaic_site = sites("mosaic.txt", "45.5 5.9 0.03 90 0 900 20 3 exemple 1\n")
        mosaic = os.path.join(fixtures, "mosaic")
        result = profil(mosaic_site, "--geo", "--mobile", "45.5,6.1,0.002", "--terrain",
                        os.path.join(mosaic, "N45E005.hgt"), "--terrain",
                        os.path.join(mosaic, "N45E006.hgt"), "-o", path("m.svg"))
        figures = named_figures(result.stdout)
        check(result.returncode == 0 and figures["sol_antenne_m"] == "500" and
              figures["sol_mobile_m"] == "600", f"mosaic {result.stderr!r} {figures}")

        # Bad calls (status 2) and bad inputs (status 1): a message, nothing written.
        ridge_site = sites("ridge.txt", "45.5 5.4 0.03 90 0 900 20 3 exemple 1\n")
        bad = sites("bad.txt", "95 5.4 0.03 90 0 900 20 3 exemple 1\n")
        frame_site = sites("frame.txt", "-7.8 0 0.03 90 0 900 20 3 exemple 1\n")
        cases = [
            ([ridge_site, "--geo", "--mobile", "45.5,5.6,0", "--terrain",
              os.path.join(fixtures, "not_a_dem.hgt")], 1, "not_a_dem.hgt"),
            ([bad, "--geo", "--mobile", "45.5,5.6,0", "--terrain", ridge], 1, "latitude 95"),
            ([frame_site, "--mobile", "1,1,0", "--terrain", ridge], 2, "--origine"),
            ([ridge_site, "--geo", "--mobile", "46.5,5.6,0", "--terrain", ridge], 1,
             "mobile"),
            ([frame_site, "--origine", "45.5,5.5", "--mobile", "400,0,0", "--terrain", ridge], 2,
             "400.0 km de l'origine"),
            ([l93_site, "--crs", "EPSG:2154", "--mobile", "853000,6517000,0.002", "--terrain", lambert],
             1, "vide"),
            ([ridge_site, "--geo", "--mobile", "45.5,5.6,0", "--terrain", ridge, "--pas-profil",
              "0.001"], 1, "10000000 au plus"),
            ([ridge_site, "--geo", "--mobile", "45.5,5.6", "--terrain", ridge], 2, "--mobile"),
        ]
        for args, status, part in cases:
            for name in ("e.svg", "e.csv"):
                if os.path.exists(path(name)):
                    os.remove(path(name))
            result = profil(*args, "-o", path("e.svg"), "--csv", path("e.csv"))
            err = result.stderr.decode()
            check(result.returncode == status and part in err,
                  f"{args[1:]}: status {result.returncode}, {err!r}")
            check(not os.path.exists(path("e.svg")) and not os.path.exists(path("e.csv")),
                  f"{args[1:]}: an output was written")
        result = profil(ridge_site, "--geo", "--mobile", "45.5,5.6,0", "--terrain", ridge, "-o",
                        ridge_site)
        check(result.returncode == 2 and b"c'est le fichier lu" in result.stderr, "output onto an input")
        model_figures(couverture, source, folder, path)
    return check.verdict()


def model_figures(couverture, source, folder, path):
    """profil --modele gives the model's loss and power, in its title and
    its three last lines, those of points' row for the same mobile, on
    data/relief.tif: ITM (with a parameter of its own), Hata, free space
    (its power alone in the title)."""
    data = os.path.join(source, "data")
    for name in ("relief.tif", "sites_terrain.txt"):
        shutil.copy(os.path.join(data, name), folder)
    common = ["sites_terrain.txt", "--geo", "--terrain", "relief.tif", "--mobile", "45.2,5.15,0.0015"]
    for model, title in ((["--modele", "itm", "--climat", "3"], "itm {loss} dB, puissance {power} dBm"),
                         (["--modele", "hata-urbain"], "hata-urbain {loss} dB, puissance {power} dBm"),
                         (["--modele", "espace-libre", "--arriere", "azimut"], "puissance {power} dBm")):
        for antenna in ("1", "3"):
            drawn = run([couverture, "profil", *common, "--antenne", antenna, *model, "-o", path("m.svg")],
                        cwd=folder)
            rows = run([couverture, "points", *common, *model], cwd=folder).stdout.decode().splitlines()
            row = next(r.split(",") for r in rows[1:] if r.split(",")[4] == antenna)
            loss, power = row[rows[0].split(",").index("propagation_dB")], row[rows[0].split(",").index("puissance_dBm")]
            figures = drawn.stdout.decode().splitlines()[-3:]
            with open(path("m.svg")) as f:
                svg = f.read()
            check(drawn.returncode == 0 and figures == [f"modele {model[1]}", f"modele_dB {loss}",
                                                        f"puissance_modele_dBm {power}"]
                  and f", {title.format(loss=loss, power=power)}</text>" in svg,
                  f"profil {model} antenna {antenna}: {figures} against points {row}")


if __name__ == "__main__":
    sys.exit(main())
