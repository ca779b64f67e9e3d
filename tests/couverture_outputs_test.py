#!/usr/bin/env python3
"""The outputs of couverture and antennes through the real executables: an
output that is an input, or another output, is refused with nothing
written; a failed map leaves no file; a signal removes the temporaries and
ends the run as the signal would; a thread that cannot start is a status
1; a name that is not UTF-8 keeps the SVG well-formed; the CSV as a
spreadsheet reads it, decimal commas under ';'; a map on the earth names
its origin and its corners' latitude and longitude."""
import csv
import io
import math
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

from cli_support import Checks, run, sanitized, snapshot

SITE = b"0 0 0.03 0 -2 900 20 3 exemple 1\n0 0 0.03 120 -2 900 20 3 exemple 1\n"
MOBILES = b"1.5 -0.8 0\n0.25 0.5 0.001\n"

check = Checks("couverture outputs")


SVG = "{http://www.w3.org/2000/svg}"


def check_key(root, threshold):
    """The threshold's label inside the picture with room for a wide font
    (0.85 em a character, bold); its mark a bar drawn over the swatches,
    across them; the corner tick labels turned inward."""
    width = float(root.get("width"))
    elements = list(root)
    texts = [e for e in elements if e.tag == SVG + "text"]
    label = [t for t in texts if t.text == f"seuil {threshold} dBm"]
    check(len(label) == 1 and label[0].get("text-anchor") in (None, "start")
          and float(label[0].get("x")) + 0.85 * 12 * len(label[0].text) <= width,
          f"threshold label {[(t.get('x'), t.text) for t in label]} in {width} px")
    swatches = [e for e in elements if e.tag == SVG + "rect" and e.get("height") == "22.00"]
    # The open class above, then the five covered classes: the threshold
    # is the sixth swatch's lower edge.
    edge = float(swatches[5].get("y")) + 22
    bars = [i for i, e in enumerate(elements) if e.tag == SVG + "rect" and e.get("fill") == "black"
            and float(e.get("y")) < edge < float(e.get("y")) + float(e.get("height"))]
    last_swatch = max(elements.index(r) for r in swatches)
    check(len(bars) == 1 and bars[0] > last_swatch
          and float(elements[bars[0]].get("height")) >= 4
          and float(elements[bars[0]].get("x")) < float(swatches[0].get("x"))
          and float(elements[bars[0]].get("x")) + float(elements[bars[0]].get("width"))
          > float(swatches[0].get("x")) + float(swatches[0].get("width")),
          f"threshold bar {bars} after swatch {last_swatch}")
    frame = next(e for e in elements if e.tag == SVG + "rect" and e.get("fill") == "none")
    left, top = float(frame.get("x")), float(frame.get("y"))
    right, bottom = left + float(frame.get("width")), top + float(frame.get("height"))
    x_labels = [t for t in texts if t.get("font-size") == "12" and float(t.get("y")) > bottom]
    y_labels = [t for t in texts if t.get("font-size") == "12" and t.get("text-anchor") == "end"
                and float(t.get("x")) < left]
    check([(t.text, t.get("text-anchor")) for t in (x_labels[0], x_labels[-1])]
          == [("-1", "start"), ("1", "end")] and float(x_labels[0].get("x")) == left
          and float(x_labels[-1].get("x")) == right,
          f"x corner labels {[(t.text, t.get('x'), t.get('text-anchor')) for t in x_labels]}")
    ys = {t.text: float(t.get("y")) for t in y_labels}
    check(ys.get("-1", bottom) <= bottom - 6 and ys.get("1", top) >= top + 6,
          f"y corner labels {ys} in {top}..{bottom}")


# WGS84
A = 6378137.0
F = 1 / 298.257223563
LAT_LON = re.compile(r"^(\d+\.\d{4}) ([NS]) (\d+\.\d{4}) ([EW])$")


def degrees_per_km(latitude):
    """First-order degrees for 1 km north and 1 km east at a latitude: the
    meridian radius M = a(1 - e2) / w^3 and the prime vertical N = a / w,
    w = sqrt(1 - e2 sin^2 lat).  Within 1.5 km of the origin they miss the
    aeqd point by x^2 tan(lat) / 2N, under 0.2 m (2e-6 degree)."""
    e2 = F * (2 - F)
    phi = math.radians(latitude)
    w = math.sqrt(1 - e2 * math.sin(phi) ** 2)
    m, n = A * (1 - e2) / w ** 3, A / w
    return math.degrees(1000 / m), math.degrees(1000 / (n * math.cos(phi)))


def frame_of(root):
    frame = next(e for e in root if e.tag == SVG + "rect" and e.get("fill") == "none")
    left, top = float(frame.get("x")), float(frame.get("y"))
    return left, top, left + float(frame.get("width")), top + float(frame.get("height"))


def contour_points(root):
    path = next(e for e in root if e.tag == SVG + "path" and e.get("stroke-linejoin") == "round")
    numbers = [float(v) for v in re.findall(r"-?\d+\.\d+", path.get("d"))]
    return list(zip(numbers[0::2], numbers[1::2]))


def check_earth_map(plane, earth, origin, corners):
    """A map with --origine against the same map on a plane (the same cells,
    free space over frame km): the plane one names no origin and no corner;
    the earth's subtitle ends with its origin, each corner of the frame is
    labelled with its latitude and longitude (first-order geodesy, four
    decimals), turned inward, inside the picture, and the threshold's line
    is the plane one's moved down with the frame."""
    texts = [e for e in plane if e.tag == SVG + "text"]
    check(not any(t.text and (t.text.startswith("origine") or LAT_LON.match(t.text))
                  for t in texts), "a map on a plane names an origin or a corner")
    lat0, lon0 = origin
    texts = [e for e in earth if e.tag == SVG + "text"]
    hemisphere = lambda v, plus, minus: f"{abs(v):.4f} {plus if v >= 0 else minus}"
    subtitle = (f"origine {hemisphere(lat0, 'N', 'S')} {hemisphere(lon0, 'E', 'W')}, "
                "x vers l'est, y vers le nord")
    check(texts[2].text == subtitle and float(texts[2].get("y")) < frame_of(earth)[1] - 20,
          f"subtitle {[t.text for t in texts[:4]]}, not {subtitle!r}")
    left, top, right, bottom = frame_of(earth)
    width = float(earth.get("width"))
    north, east = degrees_per_km(lat0)
    labels = [t for t in texts if t.text and LAT_LON.match(t.text)]
    check(len(labels) == 4, f"corner labels {[t.text for t in labels]}")
    for t in labels:
        x, y, anchor = float(t.get("x")), float(t.get("y")), t.get("text-anchor")
        # Which corner: above or under the frame, from its left or right side.
        key = ("upper" if y < top else "lower") + (" left" if anchor == "start" else " right")
        fx, fy = corners[key]
        lat, ns, lon, ew = LAT_LON.match(t.text).groups()
        shown = (float(lat) * (1 if ns == "N" else -1), float(lon) * (1 if ew == "E" else -1))
        want = (lat0 + fy * north, lon0 + fx * east)
        check(all(abs(g - w) <= 0.00005 + 2e-6 for g, w in zip(shown, want)),
              f"{key}: {t.text}, about {want}")
        # 0.64 em a character bounds DejaVu Sans's advances in such a label.
        extent = 0.64 * float(t.get("font-size")) * len(t.text)
        start = x if anchor == "start" else x - extent
        check(x == (left if anchor == "start" else right) and 0 <= start and start + extent <= width
              and (y < top - 4 or y > bottom + 42), f"{key}: at {x}, {y} ({anchor})")
    check(sorted(("upper" if float(t.get("y")) < top else "lower") + t.get("text-anchor")
                 for t in labels) == ["lowerend", "lowerstart", "upperend", "upperstart"],
          f"corners {[(t.get('x'), t.get('y'), t.get('text-anchor')) for t in labels]}")
    shift = top - frame_of(plane)[1]
    moved = [(x, round(y - shift, 2)) for x, y in contour_points(earth)]
    check(shift > 0 and moved and moved == contour_points(plane),
          f"the threshold's line moved by {shift} px: {moved[:4]}, {contour_points(plane)[:4]}")


def main():
    couverture, antennes, source = sys.argv[1:4]
    data = os.path.join(source, "data")
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(os.path.join(data, "exemple.txt"), folder)
        with open(os.path.join(folder, "sites.txt"), "wb") as f:
            f.write(SITE)
        os.link(os.path.join(folder, "sites.txt"), os.path.join(folder, "lien-dur.txt"))
        os.symlink("exemple.txt", os.path.join(folder, "lien.txt"))
        os.mkdir(os.path.join(folder, "dossier"))

        # An output that names an input or another output, by any name.
        map_ = [couverture, "carte", "sites.txt", "--zone", "-1,1,-1,1", "--pas", "0.5"]
        for args, message in [
            (map_ + ["-o", "sites.txt"],
             "couverture: -o « sites.txt » : c'est le fichier lu « sites.txt », rien n'est ecrit"),
            (map_ + ["-o", "c.svg", "--png", "exemple.txt"],
             "couverture: --png « exemple.txt » : c'est le fichier lu « exemple.txt », "
             "rien n'est ecrit"),
            (map_ + ["-o", "c.svg", "--grille", "lien-dur.txt"],
             "couverture: --grille « lien-dur.txt » : c'est le fichier lu « sites.txt », "
             "rien n'est ecrit"),
            (map_ + ["-o", "c.svg", "--grille", "dossier/../c.svg"],
             "couverture: --grille « dossier/../c.svg » : meme fichier que -o « c.svg », "
             "rien n'est ecrit"),
            ([antennes, "trace", "exemple", "1", "-o", "lien.txt"],
             "antennes: -o « lien.txt » : c'est le fichier lu « exemple.txt », rien n'est ecrit"),
            ([antennes, "trace", "exemple", "1", "-o", "exemple.txt"],
             "antennes: -o « exemple.txt » : c'est le fichier lu « exemple.txt », rien n'est ecrit"),
        ]:
            before = snapshot(folder)
            got = run(args, cwd=folder)
            check(got.returncode == 2 and got.stderr.decode().splitlines() == [message]
                  and snapshot(folder) == before,
                  f"{args[1:]}: {got.returncode} {got.stderr!r}")

        # A destination that cannot be written fails before the map is
        # computed (no warning of the model, which comes after it), and
        # nothing is left of the other outputs.
        for destination, reason in [("dossier", "Is a directory"),
                                    ("absent/c.svg", "No such file or directory")]:
            before = snapshot(folder)
            got = run(map_ + ["-o", destination, "--grille", "g.csv", "--png", "p.png",
                              "--modele", "hata-urbain", "--z", "0.0015"], cwd=folder)
            check(got.returncode == 1 and not got.stdout and snapshot(folder) == before
                  and got.stderr.decode()
                  == f"couverture: {destination}: ecriture impossible : {reason}\n",
                  f"-o {destination}: {got.returncode} {got.stderr!r} {sorted(snapshot(folder))}")

        # A signal: the temporaries go, and the run ends by the signal.
        for sent in [signal.SIGINT, signal.SIGTERM]:
            before = sorted(os.listdir(folder))
            child = subprocess.Popen(
                [couverture, "carte", "sites.txt", "-o", "grand.svg", "--grille", "grand.csv",
                 "--zone", "-5,5,-5,5", "--pas", "0.001", "--fils", "2"],
                cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            started = time.monotonic()
            # Once the first rows are in the temporary CSV, the run is computing.
            while time.monotonic() - started < 60 and child.poll() is None:
                temporaries = [n for n in os.listdir(folder) if n.startswith("grand.csv.tmp-")]
                if temporaries and os.path.getsize(os.path.join(folder, temporaries[0])) > 0:
                    break
                time.sleep(0.01)
            child.send_signal(sent)
            _, err = child.communicate(timeout=60)
            check(child.returncode == -sent and sorted(os.listdir(folder)) == before,
                  f"{sent.name}: status {child.returncode}, {sorted(os.listdir(folder))} {err!r}")

        # No thread can start: a status 1 with its reason, no file left.
        # (AddressSanitizer cannot run under a limit on address space.)
        if not sanitized(couverture):
            def limited():
                resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
            before = snapshot(folder)
            got = run(map_ + ["-o", "c.svg", "--grille", "g.csv", "--fils", "1024"], cwd=folder,
                      preexec_fn=limited)
            check(got.returncode == 1 and not got.stdout and snapshot(folder) == before
                  and got.stderr.decode().startswith("couverture: fil de calcul impossible a lancer ("),
                  f"threads that cannot start: {got.returncode} {got.stderr!r}")

        # A name that is not UTF-8 (Latin-1) in the map's title and in a
        # plot's title: the SVG stays well-formed.
        latin = os.path.join(os.fsencode(folder), b"caf\xe9.txt")
        with open(latin, "wb") as f:
            f.write(SITE)
        svg = os.path.join(folder, "latin.svg")
        got = run([couverture, "carte", latin, "-o", svg, "--zone", "-1,1,-1,1", "--pas", "0.5"])
        check(got.returncode == 0, f"Latin-1 map: {got.stderr!r}")
        title = ElementTree.parse(svg).getroot().find("{http://www.w3.org/2000/svg}text").text
        check(title.endswith("caf\ufffd.txt"), f"title {title!r}")
        with open(os.path.join(data, "exemple.txt"), "rb") as f:
            patterns = f.read().replace(b"ANTENNE 1", b"ANTENNE 1 tr\xe8s", 1)
        with open(os.path.join(folder, "motifs.txt"), "wb") as f:
            f.write(patterns)
        got = run([antennes, "trace", "motifs", "1", "-o", "trace.svg"], cwd=folder)
        check(got.returncode == 0, f"Latin-1 plot: {got.stderr!r}")
        title = ElementTree.parse(os.path.join(folder, "trace.svg")).getroot().find(
            "{http://www.w3.org/2000/svg}text").text
        check("tr\ufffds" in title, f"plot title {title!r}")

        # The key and the axes of a small zone, whose ticks fall on the
        # frame's corners.
        got = run(map_ + ["-o", "petit.svg", "--seuil", "-100.25"], cwd=folder)
        root = ElementTree.parse(os.path.join(folder, "petit.svg")).getroot()
        check_key(root, "-100.25")

        # On the earth (free space, sites in frame km): the same cells as
        # on a plane; 25 x 20 cells of 0.1 km from (-1, 1) end at (1.5, -1).
        zone = ["carte", "sites.txt", "--zone", "-1,1.5,-1,1", "--pas", "0.1", "--seuil", "-75"]
        corners = {"upper left": (-1, 1), "upper right": (1.5, 1), "lower left": (-1, -1),
                   "lower right": (1.5, -1)}
        got = run([couverture, *zone, "-o", "plan.svg"], cwd=folder)
        plane = ElementTree.parse(os.path.join(folder, "plan.svg")).getroot()
        for origin in [(45.2333, 5.0917), (-33.865, -151.2094)]:
            got = run([couverture, *zone, "-o", "terre.svg", "--origine", "%r,%r" % origin],
                      cwd=folder)
            check(got.returncode == 0, f"a map on the earth: {got.stderr!r}")
            check_earth_map(plane, ElementTree.parse(os.path.join(folder, "terre.svg")).getroot(),
                            origin, corners)

        # CSV: one header line, decimal commas under ';', the choices in two
        # last columns; read by Python's csv module as a spreadsheet would.
        comma = run([couverture, "points", "sites.txt"], input=MOBILES, cwd=folder).stdout
        semi = run([couverture, "points", "sites.txt", "--separateur", ";"], input=MOBILES,
                   cwd=folder).stdout
        header = b"mobile,x,y,z,antenne,horizontal_dB,vertical_dB,distance_km,propagation_dB,puissance_dBm\r\n"
        check(comma.startswith(header) and semi.startswith(header.replace(b",", b";")),
              f"headers {comma[:120]!r} {semi[:120]!r}")
        # The first mobile, antenna 1: the figures liaison shows for the
        # same answers ("0 0 0.03 0 -2 900 20 3 exemple 1 1.5 -0.8 0 0 0").
        first = semi.split(b"\r\n")[1]
        check(first == b"1;1,5;-0,8;0;1;25,00;25,00;1,70;96,10;-89,08", f"first row {first!r}")
        rows_comma = list(csv.reader(io.StringIO(comma.decode(), newline="")))
        rows_semi = list(csv.reader(io.StringIO(semi.decode(), newline=""), delimiter=";"))
        check(len(rows_semi) == 5 and all(len(r) == 10 for r in rows_semi)
              and [[f.replace(".", ",") for f in r] for r in rows_comma] == rows_semi,
              f"';' rows {rows_semi}")
        hata = run([couverture, "points", "sites.txt", "--modele", "hata-urbain", "--separateur",
                    ";"], input=b"1.5 -0.8 0.0015\n", cwd=folder)
        rows = list(csv.DictReader(io.StringIO(hata.stdout.decode(), newline=""), delimiter=";"))
        check(not hata.stdout.startswith(b"#") and len(rows) == 2
              and all(r["modele"] == "hata-urbain" and r["arriere"] == "y" and len(r) == 12
                      and "," in r["puissance_dBm"] for r in rows),
              f"hata rows {hata.stdout!r}")
        # The grid, both ways, and with the choices.
        grids = {}
        for separator in [",", ";"]:
            name = os.path.join(folder, f"grille{separator}.csv")
            got = run(map_ + ["-o", "g.svg", "--grille", name, "--separateur", separator,
                              "--arriere", "azimut"], cwd=folder)
            check(got.returncode == 0, f"grid {separator}: {got.stderr!r}")
            with open(name, "rb") as f:
                grids[separator] = f.read()
        check(grids[","].startswith(b"x,y,antenne,puissance_dBm,modele,arriere\r\n-0.75,0.75,1,")
              and grids[";"].startswith(b"x;y;antenne;puissance_dBm;modele;arriere\r\n-0,75;0,75;1;"),
              f"grids {grids[','][:80]!r} {grids[';'][:80]!r}")
        cells = list(csv.DictReader(io.StringIO(grids[";"].decode(), newline=""), delimiter=";"))
        check(len(cells) == 16 and all(c["arriere"] == "azimut" and c["modele"] == "espace-libre"
                                       for c in cells)
              and [c["x"] for c in cells[:4]] == ["-0,75", "-0,25", "0,25", "0,75"],
              f"grid cells {cells[:4]}")

    return check.verdict()


if __name__ == "__main__":
    sys.exit(main())
