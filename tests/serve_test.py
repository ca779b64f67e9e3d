#!/usr/bin/env python3
"""couverture serve through the real executable, on a free port: its one
line once listening; a clicked cell's rows are those of couverture points
and the map's PNG and summary those of couverture carte, for the same
sites as an ANTENNES file gives them; every refusal with its status and a
JSON message in French, the server answering on after each; SIGINT and
SIGTERM end it within a second as the signal would."""
import base64
import http.client
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

from cli_support import Checks, Folder, run

check = Checks("serve")

SITES = b"0 0 0.03 0 -2 900 20 3 exemple 1\n0.5 -1 0.03 120 -2 900 20 3 exemple 2\n"
LINE = r"^Page de planification : http://{}:(\d+)/ \(Ctrl-C pour arreter\)\n$"
# The fields of an ANTENNES line, in its order.
FIELDS = ("x", "y", "z", "azimut", "tilt", "frequence", "puissance", "perte", "fichier", "numero")


class Server:
    """A couverture serve on a free port, its address read from its line."""

    def __init__(self, couverture, folder, args, antennes="sites.txt", address="127.0.0.1", env=None):
        self.address = address
        self.process = subprocess.Popen([couverture, "serve", antennes, "--port", "0"] + args,
                                        cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        self.line = self.process.stdout.readline().decode()
        found = re.match(LINE.format(re.escape(address)), self.line)
        self.port = int(found.group(1)) if found else 0
        self.origin = f"http://{address}:{self.port}"

    def ask(self, method, path, body=None, headers=None):
        """The status and the decoded JSON (or the text) of a request."""
        sent = {"Host": f"{self.address}:{self.port}"}
        if method == "POST":
            sent["Origin"] = self.origin
        sent.update(headers or {})
        sent = {k: v for k, v in sent.items() if v is not None}
        connection = http.client.HTTPConnection(self.address, self.port, timeout=60)
        try:
            data = body if isinstance(body, (bytes, type(None))) else json.dumps(body).encode()
            connection.request(method, path, body=data, headers=sent)
            response = connection.getresponse()
            text = response.read().decode()
            kind = response.getheader("Content-Type", "")
            return response.status, json.loads(text) if kind.startswith("application/json") else text
        finally:
            connection.close()

    def end(self, signal_number):
        """The seconds it took to end on the signal, and its status."""
        start = time.monotonic()
        self.process.send_signal(signal_number)
        try:
            status = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            status = self.process.wait()
        return time.monotonic() - start, status


def antennes_text(sites):
    """The sites of a request as an ANTENNES file."""
    return "".join(" ".join(repr(s[f]) if isinstance(s[f], float) else str(s[f]) for f in FIELDS) + "\n"
                   for s in sites).encode()


def write_changed(folder, sites):
    """The sites of a request as the ANTENNES file changed.txt of folder."""
    with open(os.path.join(folder, "changed.txt"), "wb") as f:
        f.write(antennes_text(sites))


def map_and_carte(server, couverture, folder, sites, options, args, preview=None):
    """The server's map of the sites (its status and answer, a preview at
    that step when given) and couverture carte's run on the same sites as
    changed.txt, writing c.svg and c.png: its run and the PNG's bytes."""
    write_changed(folder, sites)
    asked = {"sites": sites, "options": options}
    if preview:
        asked["apercu"] = preview
    status, answer = server.ask("POST", "/api/carte", asked)
    drawn = run([couverture, "carte", "changed.txt", "-o", "c.svg", "--png", "c.png"] + args, cwd=folder)
    with open(os.path.join(folder, "c.png"), "rb") as f:
        png = f.read()
    return status, answer, drawn, png


def check_cells(server, couverture, folder, sites, args=(), mobiles=None):
    """Rows of a few mobiles against couverture points on the same sites."""
    write_changed(folder, sites)
    for mobile in mobiles or ([1.5, -0.8, 0.0], [0.25, 0.5, 0.001], [-3.0, 2.0, 0.0015]):
        status, answer = server.ask("POST", "/api/cellule",
                                    {"sites": sites, "point": mobile[:2], "options": {"z": mobile[2]}})
        typed = answer.get("mobile", "") if status == 200 else ""
        rows = run([couverture, "points", "changed.txt", "--mobile", typed] + list(args), cwd=folder)
        best = run([couverture, "points", "changed.txt", "--mobile", typed, "--meilleure"] + list(args),
                   cwd=folder)
        written = [",".join(answer["entetes"])] + [",".join(r) for r in answer["lignes"]] if status == 200 else []
        check(status == 200 and written == rows.stdout.decode().splitlines()
              and ",".join(answer["lignes"][answer["meilleure"]]) == best.stdout.decode().splitlines()[-1],
              f"cell {mobile}: {status} {answer} against {rows.stdout}")


def summary_counts(text):
    """The cells, the covered cells and those of each antenna of carte's summary."""
    cells = int(re.search(r"^Grille : .*\((\d+) cellules?\)$", text, re.M).group(1))
    covered = int(re.search(r"^Seuil .* : (\d+) cellules?", text, re.M).group(1))
    each = [int(n) for n in re.findall(r"^  antenne \d+ : (\d+) cellules?", text, re.M)]
    return cells, covered, each


def check_map(server, couverture, folder, sites, options, args, preview=None):
    """The PNG, the summary and its counts against couverture carte's on
    the same sites; a preview against carte's map at that step."""
    status, answer, drawn, png = map_and_carte(server, couverture, folder, sites, options, args, preview)
    check(status == 200 and base64.b64decode(answer["png"]) == png, f"map {options}: {status}")
    check(status == 200 and answer["resume"] == drawn.stdout.decode(),
          f"summary {options}: {answer.get('resume')!r} against {drawn.stdout!r}")
    if status == 200:
        tally = answer["decompte"]
        check((tally["cellules"], tally["couvertes"], tally["par_antenne"])
              == summary_counts(drawn.stdout.decode()), f"counts {options}: {tally}")


def check_refusals(server, sites):
    """Each refusal's status and message; the server still answers."""
    site = sites[0]
    port = server.port
    cases = [
        # (what, path, body, headers, status, words of the message)
        ("host of another name", "/api/etat", None, {"Host": f"exemple.org:{port}"}, 421, "hote"),
        ("host on another port", "/api/etat", None, {"Host": f"127.0.0.1:{port + 1}"}, 421, "hote"),
        ("no origin", "/api/cellule", {"sites": sites, "point": [0, 1]}, {"Origin": None}, 403, "origine"),
        ("another origin", "/api/carte", {"sites": sites}, {"Origin": "http://exemple.org"}, 403, "origine"),
        ("body over 1 MiB", "/api/carte", b" " * (1 << 20) + b"{}", None, 413, "trop grande"),
        ("malformed JSON", "/api/carte", b'{"sites": [', None, 400, "JSON mal forme"),
        ("NaN", "/api/carte", b'{"sites": [{"x": NaN}]}', None, 400, "JSON mal forme"),
        ("unknown field", "/api/carte", {"sites": sites, "couleur": 1}, None, 400, "champ inconnu « couleur »"),
        ("unknown site field", "/api/carte", {"sites": [dict(site, hauteur=1)]}, None, 400,
         "champ inconnu « hauteur »"),
        ("wrong type", "/api/carte", {"sites": [dict(site, azimut="nord")]}, None, 400, "azimut : nombre attendu"),
        ("beyond a float", "/api/carte", {"sites": [dict(site, puissance=1e39)]}, None, 400,
         "trop grand pour un float"),
        ("azimuth out of range", "/api/carte", {"sites": [dict(site, azimut=360.0)]}, None, 400, "hors de [0, 360)"),
        # exemple.txt holds 4 antennas (antennes liste data/exemple.txt).
        ("pattern number out of range", "/api/carte", {"sites": [dict(site, numero=5)]}, None, 400,
         "numero 5 hors de 1 a 4"),
        ("pattern number zero", "/api/carte", {"sites": [dict(site, numero=0)]}, None, 400,
         "numero 0 hors de 1 a 4"),
        ("pattern file of the client", "/api/cellule",
         {"sites": [dict(site, fichier="/etc/passwd")], "point": [0, 1]}, None, 400, "inconnu"),
        ("257 antennas", "/api/carte", {"sites": [site] * 257}, None, 400, "256 antennes au plus"),
        # 10 km by 10 km at 2.5 m: 4000 x 4000 cells, over 4,194,304.
        ("too many cells", "/api/carte", {"sites": sites, "options": {"zone": [0, 10, 0, 10], "pas": 0.0025}},
         None, 422, "4194304 au plus"),
        ("point missing", "/api/cellule", {"sites": sites}, None, 400, "« point » attendu"),
        ("no file named by the client", "/sites.txt", None, None, 404, "adresse inconnue"),
    ]
    for what, path, body, headers, status, words in cases:
        method = "GET" if body is None else "POST"
        try:
            got, answer = server.ask(method, path, body, headers)
        except (ConnectionError, OSError) as error:
            got, answer = None, str(error)
        check(got == status and isinstance(answer, dict) and words in answer.get("erreur", ""),
              f"{what}: {got} {answer!r}, {status} «{words}» expected")
        alive, _ = server.ask("GET", "/api/etat")
        check(alive == 200, f"{what}: the server answers on ({alive})")


def main():
    couverture, source = sys.argv[1], sys.argv[2]
    with Folder() as folder:
        shutil.copy(os.path.join(source, "data", "exemple.txt"), folder.name)
        with open(os.path.join(folder.name, "sites.txt"), "wb") as f:
            f.write(SITES)
        server = Server(couverture, folder.name, ["--pas", "0.1", "--fils", "2"])
        check(server.port > 0, f"the line once listening: {server.line!r}")
        if server.port == 0:
            server.process.kill()
            return check.verdict("no server")
        status, state = server.ask("GET", "/api/etat")
        sites = state["sites"] if status == 200 else []
        check(status == 200 and [s["azimut"] for s in sites] == [0, 120] and sites[1]["numero"] == 2,
              f"state: {status} {state}")
        for host in ("localhost", "[::1]"):
            status, _ = server.ask("GET", "/api/etat", headers={"Host": f"{host}:{server.port}"})
            check(status == 200, f"Host {host}: {status}")
            status, _ = server.ask("POST", "/api/cellule", {"sites": sites, "point": [0, 1]},
                                   headers={"Origin": f"http://{host}:{server.port}"})
            check(status == 200, f"Origin http://{host}: {status}")
        check_page(server)
        check_cells(server, couverture, folder.name, sites)
        turned = [dict(sites[0], azimut=45.0, tilt=-4.5), dict(sites[1], puissance=30.0, numero=3)]
        check_cells(server, couverture, folder.name, turned)
        check_map(server, couverture, folder.name, sites, {}, ["--pas", "0.1"])
        check_map(server, couverture, folder.name, turned, {"seuil": -80, "z": 0.0015},
                  ["--pas", "0.1", "--seuil", "-80", "--z", "0.0015"])
        # The preview at four times the step: carte's map at 0.4 km.
        check_map(server, couverture, folder.name, turned, {"seuil": -80}, ["--pas", "0.4", "--seuil", "-80"],
                  preview=4)
        check_map(server, couverture, folder.name, sites, {"zone": [-2, 3, -1, 1.5], "pas": 0.05},
                  ["--zone", "-2,3,-1,1.5", "--pas", "0.05"])
        check_refusals(server, sites)
        seconds, status = server.end(signal.SIGINT)
        check(seconds < 1 and status == -signal.SIGINT, f"SIGINT: {seconds:.2f} s, status {status}")
        server = Server(couverture, folder.name, [])
        seconds, status = server.end(signal.SIGTERM)
        check(seconds < 1 and status == -signal.SIGTERM, f"SIGTERM: {seconds:.2f} s, status {status}")
        check_address(couverture, folder.name)
        # The refusals of carte's inputs before listening, with its status.
        refused = run([couverture, "serve", "absent.txt", "--port", "0"], cwd=folder.name, timeout=10)
        check(refused.returncode == 1 and b"absent.txt" in refused.stderr and refused.stdout == b"",
              f"missing ANTENNES: {refused}")
        refused = run([couverture, "serve", "sites.txt", "--port", "65536"], cwd=folder.name, timeout=10)
        check(refused.returncode == 2 and b"--port" in refused.stderr, f"--port 65536: {refused}")
        check_relief(couverture, source, folder.name)
    return check.verdict("serve")


# Debian's Leaflet (libjs-leaflet), which couverture serves as it is.
LEAFLET = "/usr/share/javascript/leaflet"
PAGE_POLICY = "default-src 'self'; img-src 'self' data: blob:; frame-ancestors 'none'"


def fetch(server, path, method="GET"):
    """The status, the headers and the bytes of a GET or HEAD."""
    connection = http.client.HTTPConnection(server.address, server.port, timeout=60)
    try:
        connection.request(method, path, headers={"Host": f"{server.address}:{server.port}"})
        response = connection.getresponse()
        return response.status, {k.lower(): v for k, v in response.getheaders()}, response.read()
    finally:
        connection.close()


def check_page(server):
    """The page's files at their fixed paths, with their type, no caching
    and the page's policy; Leaflet's bytes those of Debian's package; any
    other path a 404 in JSON."""
    images = sorted(n for n in os.listdir(os.path.join(LEAFLET, "images")) if n.endswith(".png"))
    served = [("/", "text/html; charset=utf-8", None), ("/planificateur.js", "text/javascript; charset=utf-8", None),
              ("/planificateur.css", "text/css; charset=utf-8", None),
              ("/leaflet/leaflet.js", "text/javascript; charset=utf-8", "leaflet.js"),
              ("/leaflet/leaflet.css", "text/css; charset=utf-8", "leaflet.css")]
    served += [(f"/leaflet/images/{n}", "image/png", f"images/{n}") for n in images]
    for path, kind, debian in served:
        status, headers, body = fetch(server, path)
        check(status == 200 and headers.get("content-type") == kind and headers.get("cache-control") == "no-cache"
              and headers.get("content-security-policy") == PAGE_POLICY,
              f"page file {path}: {status} {headers}")
        if debian:
            with open(os.path.join(LEAFLET, debian), "rb") as f:
                check(body == f.read(), f"page file {path}: Debian's bytes")
    status, _, body = fetch(server, "/")
    page = body.decode()
    check('src="/planificateur.js"' in page and "<script>" not in page and "Planification" in page,
          "the page: its script from its own file, none inline")
    for path in ("/planificateurXjs", "/planificateur.js/", "/leaflet/leaflet.min.js", "/leaflet/images/absent.png",
                 "/leaflet/../planificateur.js", "/index.html", "/leaflet/", "//planificateur.js"):
        status, headers, body = fetch(server, path)
        check(status == 404 and headers.get("content-type") == "application/json"
              and "erreur" in json.loads(body), f"not a page file {path}: {status} {body[:80]!r}")


def check_address(couverture, folder):
    """--adresse: another loopback address, without a warning (only this
    machine reaches it); its own Host answered, and no longer 127.0.0.1's."""
    server = Server(couverture, folder, ["--adresse", "127.0.0.2"], address="127.0.0.2")
    check(server.port > 0, f"--adresse: the line once listening: {server.line!r}")
    if server.port == 0:
        server.process.kill()
        return
    check(server.ask("GET", "/api/etat")[0] == 200, "--adresse: its own Host")
    status, answer = server.ask("GET", "/api/etat", headers={"Host": f"127.0.0.1:{server.port}"})
    check(status == 421, f"--adresse: the Host of 127.0.0.1: {status} {answer}")
    status, answer = server.ask("POST", "/api/carte", {}, headers={"Origin": f"http://127.0.0.1:{server.port}"})
    check(status == 403, f"--adresse: the Origin of 127.0.0.1: {status} {answer}")
    server.end(signal.SIGTERM)
    warning = server.process.stderr.read().decode()
    check(warning == "", f"--adresse: warning {warning!r}")


def check_relief(couverture, source, folder):
    """On the shipped relief: the server started on latitudes and
    longitudes takes its sites in them, in the frame of its first site,
    which --origine on that site gives couverture points and carte on the
    same sites; a site off the ground is refused and the server answers on."""
    for name in ("relief.tif", "sites_terrain.txt"):
        shutil.copy(os.path.join(source, "data", name), folder)
    ground = ["--terrain", "relief.tif", "--modele", "itm"]
    server = Server(couverture, folder, ["--geo", "--pas", "0.25", "--z", "0.0015"] + ground,
                    "sites_terrain.txt")
    check(server.port > 0, f"relief: the line once listening: {server.line!r}")
    if server.port == 0:
        server.process.kill()
        return
    status, state = server.ask("GET", "/api/etat")
    sites = state["sites"] if status == 200 else []
    check(status == 200 and len(sites) == 3 and sites[0]["x"] == 45.2333 and sites[0]["km"] == [0, 0],
          f"relief state: {status} {state}")
    # The first site of sites_terrain.txt, the frame's origin.
    known = ["--geo", "--origine", "45.2333,5.0917"] + ground
    mobiles = ([2.0, -3.0, 0.0015], [5.5, -6.0, 0.0015], [-1.0, 1.0, 0.002])
    check_cells(server, couverture, folder, sites, known, mobiles)
    moved = [dict(sites[0], azimut=90.0), sites[1], dict(sites[2], y=sites[2]["y"] - 0.01, z=0.04)]
    check_cells(server, couverture, folder, moved, known, mobiles)
    check_map(server, couverture, folder, moved, {}, ["--pas", "0.25", "--z", "0.0015"] + known)
    status, answer = server.ask("POST", "/api/carte", {"sites": [dict(sites[0], y=12.0)] + sites[1:]})
    check(status in (400, 422) and "erreur" in answer, f"site off the ground: {status} {answer}")
    check(server.ask("GET", "/api/etat")[0] == 200, "relief: the server answers on")
    seconds, status = server.end(signal.SIGINT)
    check(seconds < 1 and status == -signal.SIGINT, f"relief SIGINT: {seconds:.2f} s, status {status}")


if __name__ == "__main__":
    sys.exit(main())
