#!/usr/bin/env python3
"""couverture serve under load: the real executable on a free port, 50
client threads on the loopback for 20 s, each a bounded loop mixing maps
(the full one and the coarse one, the sites turned by a few degrees),
clicked cells and the state. Every answer is 200, or 409 for a map that
a newer one cancelled; the same request always gets the same bytes; no
connection fails, the server answers on after, SIGINT ends it within a
second as the signal would (status 130 in a shell), and its peak memory
stays within what the largest map keeps plus a margin (glibc's arenas
held to two).

usage: serve_load_test.py COUVERTURE SOURCE CASE [--secondes S]
CASE: plan (three sectors on the plane) or relief (the shipped relief,
ITM). Standard library only."""
import argparse
import base64
import hashlib
import http.client
import json
import os
import random
import shutil
import signal
import sys
import threading
import time

from cli_support import Checks, Folder, sanitized
from serve_test import Server

CLIENTS = 50
# The tabs the clients come from, each shared by CLIENTS / PAGES of them.
PAGES = 10
LOAD_SECONDS = 20.0
# Each client's loop is bounded, whatever the server's speed.
MOST_REQUESTS_EACH = 2000
SEED = 20261230
# The azimuth changes a client makes, few so that requests repeat and
# their answers can be compared.
AZIMUTH_STEPS = (-10.0, -5.0, 5.0, 10.0)
# What the server may keep beyond its idle memory: a figure of 16 bytes
# per cell and antenna for the largest map, and a margin for the
# connections' buffers and the allocator's arenas.
BYTES_PER_KEPT_FIGURE = 16
MARGIN_BYTES = 16 << 20
# glibc gives each thread that allocates an arena of its own, up to 8 a
# core, and each keeps what its thread freed: on the relief, with a map's
# ground region read by whichever of the server's threads takes the
# request, that alone makes about 16 MiB over the idle memory. Two arenas
# keep the server's threads concurrent and leave the bound to what the
# server holds.
MALLOC_ARENAS = "2"
STOP_SECONDS = 1.0
# The site fields a request takes back from the state (the state's own
# "km" is the page's display).
SITE_FIELDS = ("x", "y", "z", "azimut", "tilt", "frequence", "puissance", "perte", "fichier",
               "numero", "actif")
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# What ASan and UBSan write on standard error when they find a fault.
SANITIZER_WORDS = ("runtime error:", "Sanitizer")

# Each case: the files copied from data/, ANTENNES, the server's options
# (a map of about 100 x 100 cells) and the zone clicks fall in, km.
CASES = {
    "plan": (("exemple.txt", "trois_secteurs.txt"), "trois_secteurs.txt",
             ["--zone", "-5,5,-5,5", "--pas", "0.1", "--fils", "2"], (-5.0, 5.0, -5.0, 5.0)),
    "relief": (("exemple.txt", "relief.tif", "sites_terrain.txt"), "sites_terrain.txt",
               ["--geo", "--terrain", "relief.tif", "--modele", "itm", "--zone", "-6,18,-20,4",
                "--pas", "0.24", "--z", "0.0015", "--fils", "2"], (-6.0, 18.0, -20.0, 4.0)),
}


def request_sites(state):
    """The state's sites as a request sends them."""
    return [{k: v for k, v in s.items() if k in SITE_FIELDS} for s in state["sites"]]


def point_form(server, sites, z):
    """The clicked point as the server takes it: [x, y], or [x, y, z] by
    the older form when [x, y] is refused."""
    status, _ = server.ask("POST", "/api/cellule", {"sites": sites, "point": [0.5, 0.5]})
    if status == 400:
        return lambda x, y: [x, y, z]
    return lambda x, y: [x, y]


def drained(process):
    """The server's standard error, read as it comes so that a full pipe
    never holds the server: a list that holds the text once it ends."""
    kept = []
    reader = threading.Thread(target=lambda: kept.append(process.stderr.read().decode(errors="replace")))
    reader.start()
    return reader, kept


def peak_and_resident(pid):
    """VmHWM and VmRSS of /proc/PID/status, bytes."""
    figures = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            name, _, value = line.partition(":")
            if name in ("VmHWM", "VmRSS"):
                figures[name] = int(value.split()[0]) * 1024
    return figures["VmHWM"], figures["VmRSS"]


class Tally:
    """What the clients saw: the statuses by endpoint, the failures, and
    the digests of the answers of each distinct request."""

    def __init__(self):
        self.lock = threading.Lock()
        self.statuses = {}
        self.failures = []
        self.answers = {}

    def note(self, path, status, request, digest):
        with self.lock:
            counts = self.statuses.setdefault(path, {})
            counts[status] = counts.get(status, 0) + 1
            if digest is not None:
                self.answers.setdefault((path, json.dumps(request, sort_keys=True)), set()).add(digest)

    def fail(self, message):
        with self.lock:
            self.failures.append(message)


def answered(server, method, path, body=None):
    """The status and answer of a request, or None and the reason it failed."""
    try:
        return server.ask(method, path, body)
    except (OSError, http.client.HTTPException) as error:
        return None, {"erreur": f"{type(error).__name__}: {error}"}


def answer_digest(path, answer):
    """A 200 answer's figures as a digest, or the reason it is malformed."""
    if path == "/api/carte":
        png = base64.b64decode(answer["png"])
        if not png.startswith(PNG_SIGNATURE):
            raise ValueError("png: no PNG")
        return hashlib.sha256(png + answer["resume"].encode()).hexdigest()
    if path == "/api/cellule":
        return hashlib.sha256(json.dumps(answer["lignes"]).encode()).hexdigest()
    return hashlib.sha256(json.dumps(answer, sort_keys=True).encode()).hexdigest()


def client(server, sites, at_point, zone, rng, deadline, tally, page):
    """One client's loop until the deadline: maps, cells and the state,
    each from its tab of the page (several clients share one, so that a
    newer map cancels an older one of that tab)."""
    for _ in range(MOST_REQUESTS_EACH):
        if time.monotonic() >= deadline:
            return
        kind = rng.random()
        asked = None
        if kind < 0.45:
            turned = [dict(s) for s in sites]
            k = rng.randrange(len(turned))
            turned[k]["azimut"] = (turned[k]["azimut"] + rng.choice(AZIMUTH_STEPS)) % 360.0
            path, asked = "/api/carte", {"sites": turned, "apercu": rng.choice((4, 1))}
        elif kind < 0.9:
            # Points on a 1 km lattice, so that clicks repeat.
            x = float(rng.randrange(int(zone[0]) + 1, int(zone[1])))
            y = float(rng.randrange(int(zone[2]) + 1, int(zone[3])))
            path, asked = "/api/cellule", {"sites": sites, "point": at_point(x, y)}
        else:
            path = "/api/etat"
        try:
            status, answer = server.ask("POST" if asked else "GET", path, asked,
                                        {"X-Page": page} if asked else None)
        except Exception as error:  # any failure of the exchange is the server's fault here
            tally.fail(f"{path}: {type(error).__name__}: {error}")
            continue
        allowed = (200, 409) if path == "/api/carte" else (200,)
        if status not in allowed:
            tally.fail(f"{path}: status {status} {str(answer)[:200]}")
            continue
        digest = None
        if status == 200:
            try:
                digest = answer_digest(path, answer)
            except (KeyError, TypeError, ValueError) as error:
                tally.fail(f"{path}: malformed answer ({error})")
                continue
        tally.note(path, status, asked, digest)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("couverture")
    parser.add_argument("source")
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--secondes", type=float, default=LOAD_SECONDS)
    arguments = parser.parse_args()
    check = Checks(f"serve_load {arguments.case}")
    files, antennes, options, zone = CASES[arguments.case]
    with Folder() as folder:
        for name in files:
            shutil.copy(os.path.join(arguments.source, "data", name), folder.name)
        os.environ["MALLOC_ARENA_MAX"] = MALLOC_ARENAS
        server = Server(arguments.couverture, folder.name, options, antennes)
        if server.port == 0:
            server.process.kill()
            check.fail(f"no line once listening: {server.line!r}")
            return check.verdict()
        reader, errors = drained(server.process)
        status, state = server.ask("GET", "/api/etat")
        check(status == 200, f"state: {status} {state}")
        if status != 200:
            server.process.kill()
            return check.verdict()
        sites = request_sites(state)
        status, first = server.ask("POST", "/api/carte", {"sites": sites})
        check(status == 200, f"first map: {status} {str(first)[:200]}")
        cells = first["decompte"]["cellules"] if status == 200 else 0
        _, idle = peak_and_resident(server.process.pid)
        at_point = point_form(server, sites, state["options"]["z"])

        tally = Tally()
        deadline = time.monotonic() + arguments.secondes
        threads = [threading.Thread(target=client,
                                    args=(server, sites, at_point, zone, random.Random(SEED + k),
                                          deadline, tally, f"onglet-{k % PAGES}"))
                   for k in range(CLIENTS)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()

        for failure in tally.failures[:20]:
            check.fail(failure)
        if len(tally.failures) > 20:
            check.fail(f"... and {len(tally.failures) - 20} more failures")
        for (path, asked), digests in tally.answers.items():
            check(len(digests) == 1, f"{path}: {len(digests)} different answers to {asked[:200]}")
        alive = server.process.poll() is None
        check(alive, f"the server ended during the load, status {server.process.returncode}")
        status, _ = answered(server, "GET", "/api/etat")
        check(status == 200, f"the state after the load: {status}")
        status, again = answered(server, "POST", "/api/carte", {"sites": sites})
        check(status == 200 and again.get("png") == first.get("png"),
              f"the first map after the load: {status}")
        peak = peak_and_resident(server.process.pid)[0] if alive else 0
        bound = idle + cells * len(sites) * BYTES_PER_KEPT_FIGURE + MARGIN_BYTES
        measured = not sanitized(arguments.couverture)
        check(peak <= bound or not measured,
              f"peak memory {peak / 2**20:.1f} MiB over the bound {bound / 2**20:.1f} MiB")
        seconds, status = server.end(signal.SIGINT)
        check(seconds < STOP_SECONDS and status in (-signal.SIGINT, 128 + signal.SIGINT),
              f"SIGINT: {seconds:.2f} s, status {status}")
        reader.join()
        check(not any(word in errors[0] for word in SANITIZER_WORDS),
              f"the sanitizers' report: {errors[0][:2000]}")

    counted = ", ".join(f"{path} {sum(c.values())} ("
                        + ", ".join(f"{s}: {n}" for s, n in sorted(c.items())) + ")"
                        for path, c in sorted(tally.statuses.items()))
    print(f"{CLIENTS} clients for {arguments.secondes:g} s: {counted}; "
          f"{len(tally.answers)} distinct requests answered")
    unbounded = "" if measured else " (not bounded under AddressSanitizer)"
    print(f"peak memory (VmHWM, MALLOC_ARENA_MAX={MALLOC_ARENAS}) {peak / 2**20:.1f} MiB{unbounded}; "
          f"bound {bound / 2**20:.1f} MiB = "
          f"{idle / 2**20:.1f} MiB resident after the first map + {cells} cells x {len(sites)} "
          f"antennas x {BYTES_PER_KEPT_FIGURE} B + {MARGIN_BYTES >> 20} MiB")
    return check.verdict(arguments.case)


if __name__ == "__main__":
    sys.exit(main())
