#!/usr/bin/env python3
"""The planner's speed: couverture serve's answers against couverture
carte's whole run, on the ground of bench/splat_bench.py (its generated 3"
tile, its site on its hill top) with three sectors on the site's mast
(azimuths 0, 120 and 240), over its 60 km square at --pas 0.0926
(648 x 648 cells) with --modele itm and splat_bench's ITM parameters, on
one thread and on all of them (--fils):

  - couverture carte of the same map, writing its PNG: wall, median;
  - POST /api/carte after an azimuth change, a tilt change, a power
    change of one antenna, each request differing from the one before by
    that change alone (what the server kept from it may serve): median;
  - the same request again, unchanged;
  - after moving one of the three antennas (0.25 km further each time);
  - the coarse image (apercu 4) after such a move, against the full one;
  - a click (POST /api/cellule): median and 99th percentile over the
    clicks, idle, then while a thread keeps asking full maps (one antenna
    moved each time).

Each request carries a browser's Accept-Encoding ("gzip, deflate, br,
zstd"), so the times include whatever compression the server chooses;
each answer is timed from the request sent to its last byte read. The
goals: a change of azimuth, tilt or power within 1/20 of carte's run, a
move within 0.4, the coarse image within 1/10 of the full one, a click's
99th percentile under 20 ms idle. Prints a Markdown table and writes the
raw figures as JSON.

The clicked point is sent as [x, y] km, or as [x, y, z] when the server
refuses the shorter form; an antenna is moved in the coordinates the
state gives (km of the frame, or latitude and longitude under
"repere": {"coordonnees": "geo"}, or a CRS's metres).

usage: serve_speed.py [--couverture PATH] [--repetitions N] [--clics N]
                      [--fils N,...] [--json FILE] [--garder DOSSIER]
                      [--accept-encoding CODINGS]
Standard library only. Run by hand, not by ctest."""
import argparse
import ctypes
import ctypes.util
import datetime
import gzip
import http.client
import json
import math
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests"))

import splat_bench  # noqa: E402  (the ground, its site and the ITM parameters)
from serve_load_test import drained, point_form, request_sites  # noqa: E402
from serve_test import Server  # noqa: E402

AZIMUTHS = (0, 120, 240)             # the three sectors
TILT_DEG = -2.0
POWER_W = 20.0
LOSS_DB = 3.0
PATTERN = ("exemple", 1)             # data/exemple.txt's 65 degree sector
ANSWER_TIMEOUT_S = 900               # a full map on one thread takes seconds
# Each request's change from the one before.
AZIMUTH_STEP_DEG = 7.0
TILT_STEP_DEG = -0.5
POWER_STEP_W = 0.5
MOVE_STEP_KM = 0.25
MOVED = 2                            # the antenna moved: the third sector
KM_PER_DEGREE = 111.32               # of latitude, on the mean sphere
METRES_PER_KM = 1000.0
CLICK_SEED = 20261231
# The goals, as fractions of the reference each is compared with.
GOALS = {"azimut": (1 / 20, "1/20"), "tilt": (1 / 20, "1/20"), "puissance": (1 / 20, "1/20"),
         "deplacement": (0.4, "0.4"), "apercu": (1 / 10, "1/10")}
MAP_ROWS = (("azimut", "après un changement d'azimut"), ("tilt", "après un changement de tilt"),
            ("puissance", "après un changement de puissance"),
            ("deplacement", "après le déplacement d'une antenne"))
CLICK_GOAL_MS = 20.0
# What a browser (Firefox, Chrome) accepts, as it sends it.
BROWSER_ENCODINGS = "gzip, deflate, br, zstd"
MOST_DECODED_BYTES = 1 << 30         # an answer decoded is far smaller
accepted_encodings = BROWSER_ENCODINGS  # --accept-encoding's


class Refused(Exception):
    """An answer of the server other than 200."""


def map_options(dem_dir):
    """carte's options of the map, its outputs aside: the zone around the
    site, the step, the mobile's height, the model and its parameters."""
    half = splat_bench.RADIUS_KM
    return (["--terrain", dem_dir, "--geo", "--zone", f"{-half:g},{half:g},{-half:g},{half:g}",
             "--pas", f"{splat_bench.CELL_KM:g}", "--z", f"{splat_bench.RX_HEIGHT_M / 1000:g}",
             "--k", f"{splat_bench.EARTH_RADIUS_FACTOR:g}", "--modele", "itm"]
            + splat_bench.ITM_OPTIONS)


def write_sectors(folder, site):
    """ANTENNES with --geo: the three sectors on the site's mast."""
    shutil.copy(os.path.join(SOURCE, "data", "exemple.txt"), folder)
    with open(os.path.join(folder, "secteurs.txt"), "w") as out:
        for azimuth in AZIMUTHS:
            out.write(f"{site[0]:.8f} {site[1]:.8f} {splat_bench.TX_HEIGHT_M / 1000:g} {azimuth} "
                      f"{TILT_DEG:g} {splat_bench.FREQUENCY_MHZ:g} {POWER_W:g} {LOSS_DB:g} "
                      f"{PATTERN[0]} {PATTERN[1]}\n")
    return "secteurs.txt"


def brotli_decoded(raw):
    """Brotli's bytes decoded by the system's libbrotlidec (the standard
    library has no Brotli), the room doubled until they fit."""
    library = ctypes.CDLL(ctypes.util.find_library("brotlidec") or "libbrotlidec.so.1")
    room = max(1 << 20, 8 * len(raw))
    while room <= MOST_DECODED_BYTES:
        out = ctypes.create_string_buffer(room)
        size = ctypes.c_size_t(room)
        if library.BrotliDecoderDecompress(ctypes.c_size_t(len(raw)), raw, ctypes.byref(size), out) == 1:
            return out.raw[:size.value]
        room *= 2
    raise Refused("Brotli answer undecodable")


def zstd_decoded(raw):
    """Zstandard's bytes decoded by the system's libzstd."""
    library = ctypes.CDLL(ctypes.util.find_library("zstd") or "libzstd.so.1")
    library.ZSTD_getFrameContentSize.restype = ctypes.c_ulonglong
    library.ZSTD_decompress.restype = ctypes.c_size_t
    room = library.ZSTD_getFrameContentSize(raw, ctypes.c_size_t(len(raw)))
    if room > MOST_DECODED_BYTES:
        raise Refused("Zstandard answer of unknown or excessive size")
    out = ctypes.create_string_buffer(max(1, room))
    size = library.ZSTD_decompress(out, ctypes.c_size_t(room), raw, ctypes.c_size_t(len(raw)))
    if size > room:
        raise Refused("Zstandard answer undecodable")
    return out.raw[:size]


def decoded(raw, encoding):
    """An answer's body under its Content-Encoding."""
    encoding = (encoding or "identity").strip().lower()
    if encoding == "identity":
        return raw
    if encoding == "gzip":
        return gzip.decompress(raw)
    if encoding == "deflate":   # zlib's wrapper, as HTTP says, or raw deflate as some send
        try:
            return zlib.decompress(raw)
        except zlib.error:
            return zlib.decompress(raw, -zlib.MAX_WBITS)
    if encoding == "br":
        return brotli_decoded(raw)
    if encoding == "zstd":
        return zstd_decoded(raw)
    raise Refused(f"Content-Encoding {encoding!r} not understood")


def post(server, path, body):
    """Seconds from the request sent to its answer's last byte, and the
    decoded answer; Refused for any status but 200. The request carries a
    browser's Accept-Encoding: the time includes the server's compression,
    not the decoding here."""
    data = json.dumps(body).encode()
    headers = {"Host": f"{server.address}:{server.port}", "Origin": server.origin,
               "Content-Type": "application/json"}
    if accepted_encodings:
        headers["Accept-Encoding"] = accepted_encodings
    connection = http.client.HTTPConnection(server.address, server.port, timeout=ANSWER_TIMEOUT_S)
    try:
        start = time.perf_counter()
        connection.request("POST", path, body=data, headers=headers)
        response = connection.getresponse()
        raw = response.read()
        seconds = time.perf_counter() - start
    finally:
        connection.close()
    raw = decoded(raw, response.getheader("Content-Encoding"))
    if response.status != 200:
        raise Refused(f"{path}: {response.status} {raw[:300].decode(errors='replace')}")
    return seconds, json.loads(raw)


def moved_east(site, km, kind):
    """The site km further east, in the coordinates the state gives."""
    moved = dict(site)
    if kind == "geo":   # latitude then longitude, the file's order
        moved["y"] = site["y"] + km / (KM_PER_DEGREE * math.cos(math.radians(site["x"])))
    elif kind == "crs":
        moved["x"] = site["x"] + km * METRES_PER_KM
    else:
        moved["x"] = site["x"] + km
    return moved


class Changes:
    """The sites of successive requests, each differing from the one
    before by one change; a move never returns to a place asked before."""

    def __init__(self, sites, kind):
        self.sites = [dict(s) for s in sites]
        self.base = [dict(s) for s in sites]
        self.kind = kind
        self.moves = 0

    def turned(self):
        s = self.sites[0]
        s["azimut"] = (s["azimut"] + AZIMUTH_STEP_DEG) % 360.0
        return self.sites

    def tilted(self):
        self.sites[0]["tilt"] = self.sites[0]["tilt"] + TILT_STEP_DEG
        return self.sites

    def powered(self):
        self.sites[0]["puissance"] = self.sites[0]["puissance"] + POWER_STEP_W
        return self.sites

    def moved(self):
        self.moves += 1
        self.sites[MOVED] = moved_east(self.base[MOVED], MOVE_STEP_KM * self.moves, self.kind)
        return [dict(s) for s in self.sites]


def map_cells(answer):
    """The cells of a map's answer: its count, or its grid's sides."""
    if "decompte" in answer:
        return answer["decompte"]["cellules"]
    return answer["grille"]["largeur"] * answer["grille"]["hauteur"]


def map_seconds(server, repeats, next_sites, preview=1):
    """Each full (or coarse) map's seconds, each after the change next_sites makes."""
    return [post(server, "/api/carte", {"sites": next_sites(), "apercu": preview})[0]
            for _ in range(repeats)]


def click_points(count, seed):
    """Clicks spread over the map's zone, km."""
    rng = random.Random(seed)
    half = splat_bench.RADIUS_KM
    return [(rng.uniform(-half, half), rng.uniform(-half, half)) for _ in range(count)]


def click_milliseconds(server, sites, at_point, points):
    return [1000 * post(server, "/api/cellule", {"sites": sites, "point": at_point(x, y)})[0]
            for x, y in points]


def clicks_during_redraws(server, sites, at_point, points, changes):
    """The clicks' milliseconds while another thread asks full maps, one
    after the other, an antenna moved each time; and the maps it drew."""
    stop = threading.Event()
    drawn = []
    problems = []

    def redraw():
        while not stop.is_set():
            try:
                drawn.append(post(server, "/api/carte", {"sites": changes.moved(), "apercu": 1})[0])
            except (Refused, OSError) as error:
                problems.append(str(error))
                return

    worker = threading.Thread(target=redraw)
    worker.start()
    # The first map under way before the first click.
    time.sleep(0.2)
    try:
        clicks = click_milliseconds(server, sites, at_point, points)
    finally:
        stop.set()
        worker.join()
    if problems:
        raise Refused(problems[0])
    return clicks, drawn


def measure(binary, folder, antennes, options, threads, repeats, clicks):
    """Every figure for one thread count."""
    here = os.path.join(folder, f"fils-{threads}")
    os.makedirs(here)
    for name in os.listdir(folder):
        if name.endswith(".txt"):
            shutil.copy(os.path.join(folder, name), here)
    command = ([binary, "carte", antennes] + options
               + ["--fils", str(threads), "-o", "carte.svg", "--png", "carte.png"])
    carte, _ = splat_bench.repeated(command, here, repeats)
    figures = {"carte": carte}
    server = Server(binary, here, options + ["--fils", str(threads)], antennes)
    if server.port == 0:
        server.process.kill()
        raise Refused(f"couverture serve: {server.line!r} {server.process.stderr.read()[:300]!r}")
    reader, _ = drained(server.process)
    try:
        status, state = server.ask("GET", "/api/etat")
        if status != 200:
            raise Refused(f"/api/etat: {status}")
        sites = request_sites(state)
        kind = (state.get("repere") or {}).get("coordonnees", "km")
        seconds, first = post(server, "/api/carte", {"sites": sites})
        figures["premiere_carte_s"] = seconds
        figures["cellules"] = map_cells(first)
        changes = Changes(sites, kind)
        figures["azimut"] = map_seconds(server, repeats, changes.turned)
        figures["tilt"] = map_seconds(server, repeats, changes.tilted)
        figures["puissance"] = map_seconds(server, repeats, changes.powered)
        # The same request again: what was kept answers it.
        figures["identique"] = map_seconds(server, repeats, lambda: changes.sites)
        figures["deplacement"] = map_seconds(server, repeats, changes.moved)
        figures["apercu"] = map_seconds(server, repeats, changes.moved, preview=4)
        # The clicks on the sites as the changes left them, as the page sends them.
        now = [dict(s) for s in changes.sites]
        at_point = point_form(server, now, splat_bench.RX_HEIGHT_M / 1000)
        points = click_points(clicks, CLICK_SEED)
        figures["clics_repos_ms"] = click_milliseconds(server, now, at_point, points)
        figures["clics_recalcul_ms"], figures["cartes_pendant_clics_s"] = clicks_during_redraws(
            server, now, at_point, points, changes)
    finally:
        server.end(signal.SIGINT)
        reader.join()
    return figures


def percentile_99(values):
    return splat_bench.quantile(values, 0.99)


def markdown(figures):
    """The table of every thread count, ratios against the goals."""
    counts = list(figures["fils"])
    cells = f"{figures['fils'][counts[0]]['cellules']:,}".replace(",", "\u202f")
    lines = [f"{figures['date']}, {figures['coeurs']} cœurs, charge moyenne "
             f"{figures['charge_avant']:.1f} avant et {figures['charge_apres']:.1f} après ; "
             f"{cells} cellules ; médianes de {figures['repetitions']} demandes, "
             f"{figures['clics']} clics ; Accept-Encoding : "
             f"{figures['accept_encoding'] or 'aucun'}.", "",
             "| mesure | objectif | " + " | ".join(f"`--fils {n}`" for n in counts) + " |",
             "|---|---|" + "---:|" * len(counts)]

    def verdict(ratio, goal):
        return f"{ratio:.3f} ({'atteint' if ratio <= goal else 'non atteint'})"

    def row(label, goal_text, cell):
        lines.append(f"| {label} | {goal_text} | "
                     + " | ".join(cell(figures["fils"][n]) for n in counts) + " |")

    def median_map(f, key, reference):
        seconds = statistics.median(f[key])
        return f"{seconds:.3f} s, {verdict(seconds / reference, GOALS[key][0])}"

    row("`couverture carte`, PNG écrit", "référence", lambda f: f"{f['carte']['mur_s']:.3f} s")
    row("première carte du serveur", "", lambda f: f"{f['premiere_carte_s']:.3f} s")
    for key, label in MAP_ROWS:
        row(f"`/api/carte` {label}", f"≤ {GOALS[key][1]} de carte",
            lambda f, key=key: median_map(f, key, f["carte"]["mur_s"]))
    row("`/api/carte` d'une demande identique à la précédente", "",
        lambda f: f"{statistics.median(f['identique']):.3f} s" if "identique" in f else "")
    row("aperçu (`apercu` 4) après un déplacement", f"≤ {GOALS['apercu'][1]} de la carte entière",
        lambda f: median_map(f, "apercu", statistics.median(f["deplacement"])))
    for key, label in (("clics_repos_ms", "au repos"), ("clics_recalcul_ms", "pendant un recalcul")):
        idle = key == "clics_repos_ms"
        row(f"clic (`/api/cellule`) {label}, médiane", "",
            lambda f, key=key: f"{statistics.median(f[key]):.1f} ms")
        row(f"clic (`/api/cellule`) {label}, 99e centile", f"< {CLICK_GOAL_MS:g} ms" if idle else "",
            lambda f, key=key, idle=idle: f"{percentile_99(f[key]):.1f} ms"
            + ((" (atteint)" if percentile_99(f[key]) < CLICK_GOAL_MS else " (non atteint)")
               if idle else ""))
    row("cartes entières dessinées pendant les clics", "",
        lambda f: f"{len(f['cartes_pendant_clics_s'])}")
    return "\n".join(lines)


def commit_of(folder):
    done = subprocess.run(["git", "-C", folder, "rev-parse", "--short", "HEAD"],
                          capture_output=True, text=True)
    return done.stdout.strip() if done.returncode == 0 else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--couverture", default=os.path.join(SOURCE, "build", "src", "couverture"))
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--clics", type=int, default=1000)
    parser.add_argument("--fils", help="thread counts, comma separated (default 1 and all)")
    parser.add_argument("--json", default="serve_speed.json", help="raw figures (default %(default)s)")
    parser.add_argument("--garder", help="keep the generated files in this (new) folder")
    parser.add_argument("--accept-encoding", default=BROWSER_ENCODINGS,
                        help="the requests' Accept-Encoding (default %(default)r; empty: none, "
                             "the answers then uncompressed)")
    arguments = parser.parse_args()
    global accepted_encodings
    accepted_encodings = arguments.accept_encoding
    binary = os.path.abspath(arguments.couverture)
    cores = os.cpu_count() or 1
    counts = ([int(n) for n in arguments.fils.split(",")] if arguments.fils
              else sorted({1, cores}))
    folder, _scratch = splat_bench.work_folder(arguments.garder)
    start = time.perf_counter()
    _, dem_dir, site = splat_bench.generated_ground(folder)
    antennes = write_sectors(folder, site)
    options = map_options(dem_dir)
    print(f"ground generated in {time.perf_counter() - start:.1f} s", file=sys.stderr)
    figures = {"date": datetime.date.today().isoformat(), "coeurs": cores,
               "commit": commit_of(SOURCE), "site": list(site), "repetitions": arguments.repetitions,
               "clics": arguments.clics, "accept_encoding": accepted_encodings,
               "charge_avant": os.getloadavg()[0],
               "commande_carte": " ".join(["couverture", "carte", antennes] + options), "fils": {}}
    for n in counts:
        print(f"--fils {n}", file=sys.stderr)
        try:
            figures["fils"][str(n)] = measure(binary, folder, antennes, options, n,
                                              arguments.repetitions, arguments.clics)
        except (Refused, splat_bench.CommandFailed) as error:
            sys.exit(f"--fils {n}: {error}")
    splat_bench.write_figures(figures, arguments.json)
    print(markdown(figures))


if __name__ == "__main__":
    main()
