#!/usr/bin/env python3
"""A stand-in for couverture serve's API, answering every field of its
shapes from small fixtures, to drive the page through parts of the API
the real server may not have yet, and through answers the real server
gives only by chance (a preview answering late, a map cancelled by
another page, a download that takes long).  The browser test runs the
page's own behaviour against it; everything the server computes is
checked against the real server.

Its answers, beyond the fixtures:
  /api/carte      the preview (apercu > 1) answers after PREVIEW_DELAY_S;
                  "seuil" above 0 is refused (422, "champ": "seuil");
                  "seuil" -101 cancels the full map as another page's
                  newer map would (409)
  /api/telecharger  "geotiff" answers only after SLOW_DOWNLOAD_S, unless
                  the client leaves first; GET /mock/abandons counts those
  every POST      without an X-Page header is refused (400)

usage: mock_api.py SOURCE_FOLDER [PORT]   (serves src/serve/page/ and Leaflet)"""
import base64
import http.server
import json
import math
import os
import select
import socket
import struct
import sys
import threading
import time
import zlib

LEAFLET = "/usr/share/javascript/leaflet"
# Long enough that, were the page to ask the full map beside its preview,
# the preview would answer last.
PREVIEW_DELAY_S = 0.4
# Far longer than the test waits before it cancels.
SLOW_DOWNLOAD_S = 60
WARNINGS = ["avertissement : itm : distance d'horizon hors de 0,1 a 3 fois celle de la terre lisse"]
MODELS = [{"nom": n, "terrain": t, "description": "modele " + n} for n, t in (
    ("espace-libre", False), ("hata-urbain", False), ("hata-grande-ville", False), ("hata-suburbain", False),
    ("hata-rural", False), ("cost231", False), ("cost231-metropole", False), ("deux-rayons", False),
    ("deygout", True), ("itm", True))]
BOUNDS = {"seuil": {"min": -300, "max": 100}, "z": {"min": 0, "max": 10}, "azimut": {"min": 0, "max": 360},
          "tilt": {"min": -90, "max": 90}, "frequence": {"min": 20, "max": 40000},
          "puissance": {"min": 0, "max": 1e6}, "perte_site": {"min": 0, "max": 100},
          "temps": {"min": 0.001, "max": 99.999}, "lieux": {"min": 0.001, "max": 99.999},
          "situations": {"min": 0.001, "max": 99.999}}
abandoned = {"count": 0}
abandoned_lock = threading.Lock()
TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
         ".css": "text/css; charset=utf-8", ".png": "image/png"}


def png(width, height, pixel):
    """An RGB PNG whose pixel (x, y) is pixel(x, y)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


CLASSES = [{"de": None, "a": None, "couleur": "#7f001f", "texte": "indéfinie"},
           {"de": None, "a": -120, "couleur": "#f4f4f4", "texte": "< -120 dBm"},
           {"de": -100, "a": -90, "couleur": "#fde725", "texte": "-100 à -90 dBm"},
           {"de": -50, "a": None, "couleur": "#440154", "texte": "≥ -50 dBm"}]

ETAT = {
    "antennes": "data/sites_terrain.txt", "nom": "sites_terrain.txt",
    "repere": {"coordonnees": "geo", "crs": None, "origine": [45.2333, 5.0917]},
    "terrain": {"zone": [-8, 12, -14, 4]},
    "sites": [
        {"x": 45.2333, "y": 5.0917, "z": 0.03, "azimut": 120, "tilt": -2, "frequence": 900, "puissance": 20,
         "perte": 3, "fichier": "exemple", "numero": 1, "actif": True, "km": [0, 0]},
        {"x": 45.1667, "y": 5.175, "z": 0.02, "azimut": 0, "tilt": 0, "frequence": 900, "puissance": 10,
         "perte": 2, "fichier": "exemple", "numero": 4, "actif": True, "km": [6.54, -7.4]},
        {"x": 45.2, "y": 5.13, "z": 0.02, "azimut": 90, "tilt": 0, "frequence": 900, "puissance": 10,
         "perte": 2, "fichier": "exemple", "numero": 2, "actif": False, "km": [3.0, -3.7]},
    ],
    "options": {"seuil": -100, "z": 0.0015, "gain": 0, "perte": 0, "zone": [-5, 11.54, -12.4, 5], "pas": 0.1,
                "modele": "itm", "arriere": "y",
                "itm": {"climat": 5, "polarisation": "verticale", "permittivite": 15, "conductivite": 0.005,
                        "ns": 301, "variabilite": 12, "temps": 50, "lieux": 50, "situations": 50}},
    "modeles": MODELS,
    "bornes": BOUNDS,
    "diagrammes": {"exemple": [{"numero": n, "nom": f"secteur {n}", "gain": 17 - n} for n in (1, 2, 3, 4)]},
    "classes": CLASSES,
}


def to_geo(km):
    """A frame of the mock's own: the origin's latitude and longitude, km on a sphere."""
    lat0, lon0 = ETAT["repere"]["origine"]
    lat = lat0 + km[1] / 111.195
    return [lat, lon0 + km[0] / (111.195 * math.cos(math.radians(lat0)))]


class Handler(http.server.BaseHTTPRequestHandler):
    source = "."

    def send(self, status, body, kind="application/json", extra=None):
        data = body if isinstance(body, bytes) else json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        page = os.path.join(self.source, "src", "serve", "page")
        files = {"/": os.path.join(page, "index.html"),
                 "/planificateur.js": os.path.join(page, "planificateur.js"),
                 "/planificateur.css": os.path.join(page, "planificateur.css")}
        if self.path.startswith("/leaflet/") and ".." not in self.path:
            files[self.path] = LEAFLET + self.path[len("/leaflet"):]
        if self.path == "/api/etat":
            return self.send(200, ETAT)
        if self.path == "/mock/abandons":
            with abandoned_lock:
                return self.send(200, {"abandons": abandoned["count"]})
        name = files.get(self.path)
        if not name or not os.path.isfile(name):
            return self.send(404, {"erreur": "adresse inconnue"})
        with open(name, "rb") as f:
            self.send(200, f.read(), TYPES[os.path.splitext(name)[1] or ".html"],
                      {"Content-Security-Policy": "default-src 'self'; img-src 'self' data: blob:"})

    def client_left(self, seconds):
        """Whether the client closes its connection within seconds."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            readable, _, _ = select.select([self.connection], [], [], 0.05)
            if readable and not self.connection.recv(1, socket.MSG_PEEK):
                return True
        return False

    def do_POST(self):
        asked = json.loads(self.rfile.read(int(self.headers.get("Content-Length", 0))) or b"{}")
        if not self.headers.get("X-Page"):
            return self.send(400, {"erreur": "X-Page attendu"})
        options = dict(ETAT["options"], **asked.get("options", {}))
        on = [i for i, s in enumerate(asked.get("sites", [])) if s.get("actif", True)]
        if self.path == "/api/carte":
            if asked.get("apercu", 1) > 1:
                time.sleep(PREVIEW_DELAY_S)
            if options["seuil"] > 0:
                return self.send(422, {"erreur": "options, seuil : trop haut", "champ": "seuil"})
            if options["seuil"] == -101 and asked.get("apercu", 1) == 1:
                return self.send(409, {"erreur": "carte remplacee par une demande plus recente"})
            zone, step = options["zone"], options["pas"] * asked.get("apercu", 1)
            w, h = max(1, math.ceil((zone[1] - zone[0]) / step)), max(1, math.ceil((zone[3] - zone[2]) / step))
            w, h = min(w, 400), min(h, 400)
            picture = png(w, h, lambda x, y: (253, 231, 37) if (x + y) % 17 < 8 else (34, 168, 132))
            shade = png(w, h, lambda x, y: (120 + (x % 50), 120 + (x % 50), 120 + (x % 50)))
            return self.send(200, {
                "png": base64.b64encode(picture).decode(), "relief": base64.b64encode(shade).decode(),
                "contour": [[[0, 0], [3, 2], [5, -4]]],
                "grille": {"zone": [zone[0], zone[0] + w * step, zone[3] - h * step, zone[3]],
                           "largeur": w, "hauteur": h, "pas": step},
                "resume": f"Grille : {w} x {h} cellules\n", "decompte": {"cellules": w * h, "couvertes": 1,
                                                                       "par_antenne": [1]},
                "classes": CLASSES, "avertissements": WARNINGS if options["modele"] == "itm" else [],
                "commande": "couverture carte data/sites_terrain.txt --geo --zone " +
                            ",".join(map(str, zone)) + f" --pas {step} --seuil {options['seuil']}"})
        if self.path == "/api/cellule":
            x, y = asked["point"][:2]
            rows = [["1", str(x), str(y), "0.0015", str(i + 1), "-90.00"] for i in on]
            svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="200" height="80"><path d="M0 70 L100 20 L200 60"'
                   ' stroke="black" fill="none"/><text x="5" y="15">profil</text></svg>')
            return self.send(200, {"mobile": ",".join(map(str, to_geo([x, y]) + [0.0015])), "km": [x, y],
                                   "entetes": ["mobile", "x", "y", "z", "antenne", "puissance_dBm"],
                                   "lignes": rows, "meilleure": 0, "profil": svg})
        if self.path == "/api/position":
            km = asked["km"]
            return self.send(200, {"coordonnees": to_geo(km), "km": km, "latlon": to_geo(km), "sol_m": 432.5})
        if self.path == "/api/telecharger":
            if asked["format"] == "geotiff":
                if self.client_left(SLOW_DOWNLOAD_S):
                    with abandoned_lock:
                        abandoned["count"] += 1
                    return
                return self.send(200, b"II*\0", "image/tiff",
                                 {"Content-Disposition": 'attachment; filename="carte.tif"'})
            text = "".join(" ".join(str(s[f]) for f in ("x", "y", "z", "azimut", "tilt", "frequence", "puissance",
                                                         "perte", "fichier", "numero"))
                           + ("" if s.get("actif", True) else " eteinte") + "\n"
                           for s in asked["sites"])
            return self.send(200, text.encode(), "text/plain; charset=utf-8",
                             {"Content-Disposition": 'attachment; filename="sites_terrain.txt"'})
        self.send(404, {"erreur": "adresse inconnue"})

    def log_message(self, *args):
        pass


def main():
    Handler.source = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
