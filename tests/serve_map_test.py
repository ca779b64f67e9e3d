#!/usr/bin/env python3
"""couverture serve's maps through the real executable: after each change
a page makes (an azimuth, a tilt, a power, another pattern number, a move,
another model), the answer's PNG is the one couverture carte --png writes
for the same sites as an ANTENNES file gives them, and its command line,
run as given on that file put in place of the started one, writes it too;
the relief, the grid, the threshold's line and the summary against the
SVG and summary carte writes; the options carte refuses, refused with its
messages.  On the plane in km, and on the shipped relief under ITM.

usage: serve_map_test.py COUVERTURE SOURCE_FOLDER"""
import base64
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import threading
import time

from cli_support import Checks, Folder, run
from serve_test import Server, map_and_carte, write_changed

check = Checks("serve_map")

PLANE = b"0 0 0.03 0 -2 900 20 3 exemple 1\n0.5 -1 0.03 120 -2 900 20 3 exemple 2\n"
# The sites of sites_terrain.txt in km of the frame centred on the first.
RELIEF = (b"0 0 0.03 120 -2 900 20 3 exemple 1\n0 0 0.03 240 -2 900 20 3 exemple 1\n"
          b"6.5 -7.4 0.02 0 0 900 10 2 exemple 4\n")


def changes(sites):
    """The page's edits, one after the other, each on the last."""
    first, second = sites[0], sites[1]
    yield "azimuth", [dict(first, azimut=75.0)] + sites[1:]
    yield "tilt", [dict(first, azimut=75.0, tilt=-6.5)] + sites[1:]
    yield "power", [dict(first, azimut=75.0, tilt=-6.5, puissance=45.0)] + sites[1:]
    yield "pattern number", [dict(first, azimut=75.0, tilt=-6.5, puissance=45.0, numero=3)] + sites[1:]
    yield "move", [sites[0], dict(second, x=second["x"] + 0.75, y=second["y"] - 0.5)] + sites[2:]


def picture(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def svg_parts(svg):
    """The relief's PNG (or None) and the contour's segments of carte's SVG."""
    images = re.findall(r'<image x="([\d.]+)" y="([\d.]+)" width="([\d.]+)" height="([\d.]+)"[^>]*'
                        r'xlink:href="data:image/png;base64,([^"]*)"', svg)
    relief = base64.b64decode(images[0][4]) if len(images) == 2 else None
    frame = [float(v) for v in images[-1][:4]]
    path = re.search(r'<path clip-path="url\(#carte\)"[^>]* d="([^"]*)"', svg).group(1)
    numbers = [float(v) for v in re.findall(r"-?[\d.]+", path)]
    segments = [tuple(numbers[k:k + 4]) for k in range(0, len(numbers), 4)]
    return relief, frame, segments


def answer_segments(answer, frame):
    """The answer's polylines as px segments of carte's frame."""
    left, top, width, _ = frame
    grid = answer["grille"]
    xmin, _, _, ymax = grid["zone"]
    cell = width / grid["largeur"]
    px = lambda p: (left + (p[0] - xmin) / grid["pas"] * cell, top + (ymax - p[1]) / grid["pas"] * cell)
    return [px(a) + px(b) for line in answer["contour"] for a, b in zip(line, line[1:])]


def same_segments(mine, theirs):
    """The same segments, either way round, to the SVG's 0.01 px."""
    key = lambda s: tuple(round(v, 1) for v in (min(s[:2], s[2:]) + max(s[:2], s[2:])))
    a, b = sorted(map(key, mine)), sorted(map(key, theirs))
    return len(a) == len(b) and all(abs(x - y) <= 0.15 for p, q in zip(a, b) for x, y in zip(p, q))


def check_map(server, couverture, folder, what, sites, options, args, antennes, preview=None):
    """The answer against carte on the sites, and its command line run as
    given in a folder where the sites are ANTENNES."""
    status, answer, drawn, png = map_and_carte(server, couverture, folder, sites, options, args, preview)
    if status != 200:
        check(False, f"{what}: {status} {answer}")
        return
    check(drawn.returncode == 0, f"{what}: carte {drawn.stderr!r}")
    check(base64.b64decode(answer["png"]) == png, f"{what}: the PNG is carte's")
    check(answer["resume"] == drawn.stdout.decode(), f"{what}: summary {answer['resume']!r} against {drawn.stdout!r}")
    # The model's warnings, those carte writes, kept figures or not.
    warned = [line[len("couverture: "):] for line in drawn.stderr.decode().splitlines()]
    check(answer["avertissements"] == warned, f"{what}: warnings {answer['avertissements']} against {warned}")
    size = re.match(r"Grille : (\d+) x (\d+) cellules de (\S+) km", drawn.stdout.decode())
    grid = answer["grille"]
    check(size and (grid["largeur"], grid["hauteur"]) == (int(size.group(1)), int(size.group(2)))
          and grid["pas"] == float(size.group(3)), f"{what}: grid {grid}")
    relief, frame, segments = svg_parts(picture(folder, "c.svg").decode())
    shown = base64.b64decode(answer["relief"]) if answer["relief"] else None
    check(shown == relief, f"{what}: the relief is the SVG's")
    check(same_segments(answer_segments(answer, frame), segments),
          f"{what}: the threshold's line is the SVG's ({len(segments)} segments)")
    # The command line as given, ANTENNES the changed sites in place of
    # the started file, in its folder.
    again = os.path.join(folder, "again")
    os.makedirs(again, exist_ok=True)
    for name in os.listdir(folder):
        if name.endswith((".txt", ".tif")) and name != antennes:
            shutil.copy(os.path.join(folder, name), again)
    shutil.copy(os.path.join(folder, "changed.txt"), os.path.join(again, antennes))
    command = answer["commande"]
    check(command.startswith("couverture carte "), f"{what}: command {command!r}")
    # As given: it names its outputs, after ANTENNES, and the zone and step drawn.
    stem = os.path.splitext(antennes)[0]
    words = shlex.split(command)
    check(words[-4:] == ["-o", stem + ".svg", "--png", stem + ".png"] and "--zone" in words
          and words[words.index("--pas") + 1] == repr(grid["pas"]),
          f"{what}: command {command!r}, grid {grid}")
    line = f"'{couverture}'" + command[len("couverture"):]
    written = subprocess.run(line, shell=True, cwd=again, capture_output=True)
    check(written.returncode == 0 and picture(again, stem + ".png") == png,
          f"{what}: {command!r} writes the same PNG ({written.stderr!r})")


def carte_message(couverture, folder, args):
    """The first line carte writes on standard error, without its prefix."""
    refused = run([couverture, "carte"] + args + ["-o", "r.svg"], cwd=folder)
    first = refused.stderr.decode().splitlines()[0] if refused.returncode else ""
    return first[len("couverture: "):] if first.startswith("couverture: ") else first


def check_refusals(server, couverture, folder, sites, cases, start):
    """Each option refused with carte's message for the same option."""
    for what, options, args in cases:
        status, answer = server.ask("POST", "/api/carte", {"sites": sites, "options": options})
        expected = carte_message(couverture, folder, ["changed.txt"] + start + args)
        check(status == 400 and expected and answer.get("erreur") == expected,
              f"{what}: {status} {answer}, 400 {expected!r} expected")
    check(server.ask("GET", "/api/etat")[0] == 200, "the server answers on after the refusals")


def serve(couverture, folder, antennes, args):
    server = Server(couverture, folder, args, antennes)
    check(server.port > 0, f"{antennes}: the line once listening: {server.line!r}")
    return server if server.port > 0 else None


def plane(couverture, folder):
    # A name the command line must quote.
    with open(os.path.join(folder, "mes sites.txt"), "wb") as f:
        f.write(PLANE)
    start = ["--pas", "0.1", "--seuil", "-85", "--fils", "2"]
    server = serve(couverture, folder, "mes sites.txt", start)
    if not server:
        return
    sites = server.ask("GET", "/api/etat")[1]["sites"]
    check_map(server, couverture, folder, "plane, as started", sites, {}, start, "mes sites.txt")
    for what, changed in changes(sites):
        check_map(server, couverture, folder, "plane, " + what, changed, {}, start, "mes sites.txt")
        # The preview at 4 steps, from the same figures.
        check_map(server, couverture, folder, "plane, preview, " + what, changed, {"seuil": -80},
                  ["--fils", "2", "--seuil", "-80", "--pas", "0.4"], "mes sites.txt", preview=4)
    # The model alone changed, after each other: each map its own, with
    # its warnings (a distance below Hata's 1 km, 900 MHz below COST-231's
    # 1500), the same map twice the second from the figures kept.
    for model in ("hata-urbain", "hata-urbain", "hata-rural", "cost231", "cost231-metropole", "deux-rayons",
                  "espace-libre"):
        check_map(server, couverture, folder, "plane, model " + model, sites, {"modele": model, "z": 0.0015},
                  start + ["--modele", model, "--z", "0.0015"], "mes sites.txt")
    # The last map asked again (its answer kept), then requests differing
    # from a kept one by a single field, each drawn as carte draws it.
    for what, options, args, preview in (
            ("the last map again", {}, start, None),
            ("the threshold alone changed", {"seuil": -80}, ["--pas", "0.1", "--seuil", "-80", "--fils", "2"], None),
            ("the last map but one again", {}, start, None),
            ("the preview alone asked", {}, ["--pas", "0.4", "--seuil", "-85", "--fils", "2"], 4)):
        check_map(server, couverture, folder, "plane, " + what, changed, options, args, "mes sites.txt",
                  preview=preview)
    for what, options, args in (
            ("hata-urbain", {"modele": "hata-urbain", "z": 0.0015}, ["--modele", "hata-urbain", "--z", "0.0015"]),
            ("back half by azimuth", {"modele": "cost231", "arriere": "azimut", "z": 0.002},
             ["--modele", "cost231", "--arriere", "azimut", "--z", "0.002"]),
            ("zone and mobile", {"zone": [-1.5, 2.5, -2, 1], "pas": 0.05, "z": 0.002, "gain": 1.5,
                                 "perte": 0.5}, ["--zone", "-1.5,2.5,-2,1", "--pas", "0.05", "--z", "0.002",
                                                 "--gain", "1.5", "--perte", "0.5"])):
        given = start[2:] if "pas" in options else start
        check_map(server, couverture, folder, "plane, " + what, sites, options, given + args, "mes sites.txt")
    check_bounds(server, sites)
    check_far_contour(server, sites)
    write_changed(folder, sites)
    check_refusals(server, couverture, folder, sites, [
        ("unknown model", {"modele": "lune"}, ["--modele", "lune"]),
        ("itm without terrain", {"modele": "itm"}, ["--modele", "itm"]),
        ("unknown back half", {"arriere": "x"}, ["--arriere", "x"]),
    ], start)
    status, answer = server.ask("POST", "/api/carte", {"sites": sites, "options": {"modele": 3}})
    check(status == 400 and "texte attendu" in answer.get("erreur", ""), f"model of a number: {status} {answer}")
    server.end(signal.SIGTERM)


def relief(couverture, source, folder):
    for name in ("relief.tif",):
        shutil.copy(os.path.join(source, "data", name), folder)
    with open(os.path.join(folder, "sites_km.txt"), "wb") as f:
        f.write(RELIEF)
    start = ["--origine", "45.2333,5.0917", "--terrain", "relief.tif", "--modele", "itm",
             "--pas", "0.25", "--z", "0.0015", "--fils", "4"]
    server = serve(couverture, folder, "sites_km.txt", start)
    if not server:
        return
    sites = server.ask("GET", "/api/etat")[1]["sites"]
    check_map(server, couverture, folder, "relief, as started", sites, {}, start, "sites_km.txt")
    for what, changed in changes(sites):
        check_map(server, couverture, folder, "relief, " + what, changed, {}, start, "sites_km.txt")
    ground = ["--origine", "45.2333,5.0917", "--terrain", "relief.tif", "--pas", "0.25", "--z", "0.0015"]
    for what, options, args in (
            ("deygout", {"modele": "deygout"}, ground + ["--modele", "deygout"]),
            ("itm parameters", {"itm": {"climat": 6, "polarisation": "horizontale", "temps": 90}},
             start + ["--climat", "6", "--polarisation", "horizontale", "--temps", "90"]),
            ("free space", {"modele": "espace-libre"}, ground)):
        check_map(server, couverture, folder, "relief, " + what, sites, options, args, "sites_km.txt")
    # Each ITM parameter alone changed from the start's, after a map of the
    # start's: its own figures, as carte's (an unread percentage warned of).
    for name, value in (("permittivite", 25), ("conductivite", 0.02), ("refractivite", 320), ("ns", 280),
                        ("climat", 6), ("polarisation", "horizontale"), ("variabilite", 1), ("temps", 90),
                        ("lieux", 80), ("situations", 70)):
        check_map(server, couverture, folder, "relief, as started again", sites, {}, start, "sites_km.txt")
        check_map(server, couverture, folder, f"relief, ITM {name} alone", sites, {"itm": {name: value}},
                  start + ["--" + name, str(value)], "sites_km.txt")
    check_map(server, couverture, folder, "relief, ITM reliability and confidence", sites,
              {"itm": {"fiabilite": 90, "confiance": 80}}, start + ["--fiabilite", "90", "--confiance", "80"],
              "sites_km.txt")
    write_changed(folder, sites)
    check_refusals(server, couverture, folder, sites, [
        ("unknown climate", {"itm": {"climat": "lunaire"}}, ["--climat", "lunaire"]),
        ("permittivity", {"itm": {"permittivite": 0.5}}, ["--permittivite", "0.5"]),
        ("exclusive refractivities", {"itm": {"ns": 300, "refractivite": 310}}, ["--ns", "300", "--refractivite", "310"]),
    ], start)
    status, answer = server.ask("POST", "/api/carte", {"sites": sites, "options": {"itm": {"lune": 1}}})
    check(status == 400 and "« lune »" in answer.get("erreur", ""), f"unknown ITM option: {status} {answer}")
    check_click_during_map(server, sites)
    server.end(signal.SIGTERM)
    # Line of sight: the figures kept are each antenna's own cells.
    start = ["--origine", "45.2333,5.0917", "--terrain", "relief.tif", "--visibilite",
             "--pas", "0.25", "--z", "0.0015", "--fils", "3"]
    server = serve(couverture, folder, "sites_km.txt", start)
    if not server:
        return
    for what, changed in list(changes(sites))[::4]:
        check_map(server, couverture, folder, "line of sight, " + what, changed, {}, start, "sites_km.txt")
    check_refusals(server, couverture, folder, sites, [
        ("a model", {"modele": "itm"}, ["--modele", "itm"])], start)
    server.end(signal.SIGTERM)


def check_bounds(server, sites):
    """The bounds at their edges: 2048 x 2048 cells and 256 sites taken,
    one cell or one site more refused, by maps and downloads alike."""
    square = {"zone": [-1024, 1024, -1024, 1024], "pas": 1}
    taller = {"zone": [-1024, 1024, -1025, 1024], "pas": 1}
    many = [dict(sites[0], azimut=float(n % 360)) for n in range(256)]
    small = {"pas": 0.5}
    cases = [
        ("2048 x 2048 cells", "/api/carte", {"sites": sites, "options": square}, 200, None),
        ("2048 x 2049 cells", "/api/carte", {"sites": sites, "options": taller}, 422,
         "4196352 cellules : 4194304 au plus"),
        ("2048 x 2048 cells downloaded", "/api/telecharger", {"sites": sites, "options": square, "format": "svg"},
         200, None),
        ("2048 x 2049 cells downloaded", "/api/telecharger",
         {"sites": sites, "options": taller, "format": "csv"}, 422, "4196352 cellules : 4194304 au plus"),
        ("256 sites", "/api/carte", {"sites": many, "options": small}, 200, None),
        ("257 sites", "/api/carte", {"sites": many + many[:1], "options": small}, 400,
         "sites : 256 antennes au plus, 257 recues"),
        ("257 sites downloaded", "/api/telecharger", {"sites": many + many[:1], "options": small, "format": "png"},
         400, "sites : 256 antennes au plus, 257 recues"),
    ]
    for what, path, body, status, words in cases:
        got, answer = server.ask("POST", path, body)
        check(got == status and (words is None or (isinstance(answer, dict) and answer.get("erreur") == words)),
              f"{what}: {got} {answer if isinstance(answer, dict) else len(answer)}, {status} {words!r} expected")
        if got == 200 and what == "2048 x 2048 cells":
            check((answer["grille"]["largeur"], answer["grille"]["hauteur"]) == (2048, 2048),
                  f"{what}: grid {answer['grille']}")


def check_far_contour(server, sites):
    """The threshold's line far from the origin, at exact half cells: each
    point's x is xmin plus a whole number of half steps, its y ymax less
    one, as doubles give them."""
    xmin, ymax, step = 1000.05, -1997.1, 0.1
    zone = [xmin, xmin + 3, ymax - 3, ymax]
    far = [dict(s, x=s["x"] + 1001.5, y=s["y"] - 1998.6) for s in sites]
    status, answer = server.ask("POST", "/api/carte", {"sites": far, "options": {"zone": zone, "pas": step,
                                                                                 "seuil": -60}})
    points = [p for line in answer["contour"] for p in line] if status == 200 else []
    halves = lambda value, origin, sign: [k for k in range(0, 61) if origin + sign * (k / 2 * step) == value]
    bad = [p for p in points if not halves(p[0], xmin, 1) or not halves(p[1], ymax, -1)]
    check(status == 200 and len(points) > 10 and not bad,
          f"far contour: {status}, {len(points)} points, off the half cells: {bad[:5]}")


def check_click_during_map(server, sites):
    """A click is answered while a long map runs, before it ends: it does
    not wait for the map."""
    done = {}

    def long_map():
        # 1650 x 1740 cells under ITM: seconds of work.
        done["map"] = server.ask("POST", "/api/carte", {"sites": sites, "options": {"pas": 0.01}})[0]
        done["map at"] = time.monotonic()

    thread = threading.Thread(target=long_map)
    thread.start()
    time.sleep(0.3)
    status, _ = server.ask("POST", "/api/cellule", {"sites": sites, "point": [1.0, -1.0]})
    clicked = time.monotonic()
    thread.join()
    check(status == 200 and done.get("map") == 200 and clicked < done["map at"],
          f"click during a map: {status}, map {done}")


def plane_reach(couverture, folder):
    """A server started with --portee: each map carte's with it, its
    count of cells beyond reach the summary's."""
    with open(os.path.join(folder, "portee.txt"), "wb") as f:
        f.write(PLANE)
    start = ["--pas", "0.1", "--portee", "0.8", "--fils", "2"]
    server = serve(couverture, folder, "portee.txt", start)
    if not server:
        return
    sites = server.ask("GET", "/api/etat")[1]["sites"]
    for what, options, args in (("as started", {}, start),
                                ("a threshold", {"seuil": -70}, start + ["--seuil", "-70"]),
                                ("the page's reach", {"portee": 1.25},
                                 ["--pas", "0.1", "--portee", "1.25", "--fils", "2"])):
        check_map(server, couverture, folder, "reach, " + what, sites, options, args, "portee.txt")
        status, answer = server.ask("POST", "/api/carte", {"sites": sites, "options": options})
        beyond = re.search(r"^Cellules hors de portee : (\d+)$", answer.get("resume", ""), re.M)
        count = answer.get("decompte", {}).get("hors_portee")
        check(status == 200 and beyond and count == int(beyond.group(1)) and count > 0,
              f"reach, {what}: {count} beyond in the count, summary {answer.get('resume')!r}")
    for typed in (0, -2):
        status, answer = server.ask("POST", "/api/carte", {"sites": sites, "options": {"portee": typed}})
        expected = carte_message(couverture, folder, ["portee.txt", "--portee", str(typed)])
        check(status == 400 and answer.get("erreur") == expected and answer.get("champ") == "portee",
              f"reach {typed}: {status} {answer}, {expected!r} expected")
    server.end(signal.SIGTERM)


def main():
    couverture, source = sys.argv[1], sys.argv[2]
    with Folder() as folder:
        shutil.copy(os.path.join(source, "data", "exemple.txt"), folder.name)
        plane(couverture, folder.name)
        plane_reach(couverture, folder.name)
        relief(couverture, source, folder.name)
    return check.verdict("serve_map")


if __name__ == "__main__":
    sys.exit(main())
