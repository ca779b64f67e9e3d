#!/usr/bin/env python3
"""couverture serve's sites, cells and downloads against the command line:
the saved ANTENNES, put in a copy of the original's folder, makes carte
write the downloaded map files byte for byte (the KMZ's members those of
carte --kml), points the cell's rows for the answer's mobile, profil the
cell's profile; a position's coordinates give back its km; each refusal
with its status and a French message."""
import base64
import html
import http.client
import io
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import zipfile

from cli_support import Checks, Folder, float32, run

check = Checks("serve_files")

LINE = r"^Page de planification : http://127\.0\.0\.1:(\d+)/"
# Awkward figures: a tenth, a tiny x, a long azimuth, a negative tilt.
SITES = (b"0.1 1e-7 0.03 45.18333333 -2 900 20 3 exemple 1\n"
         b"0.5 -1 0.03 120 -2.5 900 20 3 exemple.txt 2\n"
         b"-1.25 0.75 0.02 300 0 1800 5 1 exemple 4\n")


class Server:
    def __init__(self, couverture, folder, antennes, args):
        self.process = subprocess.Popen([couverture, "serve", antennes, "--port", "0"] + args, cwd=folder,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        found = re.match(LINE, self.process.stdout.readline().decode())
        self.port = int(found.group(1)) if found else 0

    def ask(self, path, body=None):
        """The status, the headers and the body (JSON decoded, else bytes)."""
        host = f"127.0.0.1:{self.port}"
        headers = {"Host": host}
        if body is not None:
            headers["Origin"] = f"http://{host}"
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=120)
        try:
            connection.request("GET" if body is None else "POST", path,
                               body=None if body is None else json.dumps(body).encode(), headers=headers)
            response = connection.getresponse()
            data = response.read()
            kind = response.getheader("Content-Type", "")
            return (response.status, dict(response.getheaders()),
                    json.loads(data) if kind.startswith("application/json") else data)
        finally:
            connection.close()

    def end(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def saved_folder(origin, saved, name, text):
    """A copy of the original's folder with the saved ANTENNES in it."""
    if os.path.exists(saved):
        shutil.rmtree(saved)
    shutil.copytree(origin, saved)
    with open(os.path.join(saved, name), "wb") as f:
        f.write(text)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check_downloads(server, couverture, origin, name, sites, options, args, earth):
    """Each format against carte run on the saved ANTENNES."""
    status, headers, text = server.ask("/api/telecharger", {"sites": sites, "options": options,
                                                            "format": "antennes"})
    check(status == 200 and headers.get("Content-Disposition") == f'attachment; filename="{name}"',
          f"antennes: {status} {headers}")
    if status != 200:
        return None
    # x and y as sent: doubles on the earth, the float a line keeps on the plane.
    # Every site in its place, those switched off ending with "eteinte".
    lines = [line.split() for line in text.decode().splitlines() if line and not line.startswith("#")]
    same = (lambda a, b: float(a) == b) if earth else (lambda a, b: float32(float(a)) == float32(b))
    check(len(lines) == len(sites) and all(same(line[0], s["x"]) and same(line[1], s["y"])
                                           and line[8] == s["fichier"]
                                           and line[10:] == ([] if s.get("actif", True) else ["eteinte"])
                                           for line, s in zip(lines, sites)),
          f"antennes: {text!r} against {sites}")
    saved = origin + "-saved"
    saved_folder(origin, saved, name, text)
    stem = os.path.splitext(name)[0]
    outputs = {"svg": [], "png": ["--png", stem + ".png"], "csv": ["--grille", stem + ".csv"],
               "geotiff": ["--geotiff", stem + ".tif"], "kmz": ["--kml", stem + ".kml"]}
    files = {"svg": stem + ".svg", "png": stem + ".png", "csv": stem + ".csv", "geotiff": stem + ".tif"}
    for format, option in outputs.items():
        status, headers, data = server.ask("/api/telecharger", {"sites": sites, "options": options,
                                                                "format": format})
        if format in ("geotiff", "kmz") and not earth:
            check(status == 422 and "erreur" in data, f"{format} on the plane: {status}")
            continue
        # The command the server names, then the one written here.
        command = shlex.split(headers.get("X-Commande", "")) if status == 200 else []
        check(command[:3] == ["couverture", "carte", name], f"{format}: command {command}")
        if format == "png":
            # The map's command line writes its PNG: the same.
            got, _, shown = server.ask("/api/carte", {"sites": sites, "options": options})
            check(got == 200 and shlex.split(shown["commande"]) == command,
                  f"map's command {shown.get('commande') if got == 200 else shown} against {command}")
        mine = [couverture, "carte", name, "-o", stem + ".svg"] + option + args
        for words in ([couverture] + command[1:], mine):
            drawn = run(words, cwd=saved)
            check(drawn.returncode == 0, f"{format}: carte {words} {drawn.stderr!r}")
            check_map_file(format, status, data, saved, stem, files)
    return saved


def check_map_file(format, status, data, saved, stem, files):
    """A downloaded map file against the one carte wrote in saved."""
    if format == "kmz":
        members = zipfile.ZipFile(io.BytesIO(data)).namelist() if status == 200 else []
        expected = [stem + ".kml", stem + "_carte.png", stem + "_legende.png"]
        check(sorted(members) == sorted(expected), f"kmz members {members}")
        for member in expected:
            if member in members:
                check(zipfile.ZipFile(io.BytesIO(data)).read(member) == read(os.path.join(saved, member)),
                      f"kmz {member} against carte --kml")
    else:
        check(status == 200 and data == read(os.path.join(saved, files[format])),
              f"{format}: {status}, {len(data) if isinstance(data, bytes) else data} against carte")


def check_cells(server, couverture, saved, name, sites, options, points_args, points, profil_args=None):
    """The cell's rows against points on the saved ANTENNES with the
    answer's mobile; its profile against profil's."""
    for point in points:
        status, _, cell = server.ask("/api/cellule", {"sites": sites, "options": options, "point": point})
        check(status == 200, f"cell {point}: {status} {cell}")
        if status != 200:
            continue
        rows = run([couverture, "points", name, "--mobile", cell["mobile"]] + points_args, cwd=saved)
        written = rows.stdout.decode().splitlines()
        check([",".join(cell["entetes"])] + [",".join(r) for r in cell["lignes"]] == written,
              f"cell {point}: {cell['lignes']} against points {written}")
        best = run([couverture, "points", name, "--mobile", cell["mobile"], "--meilleure"] + points_args, cwd=saved)
        chosen = cell["meilleure"]
        if "indefini" in best.stdout.decode().splitlines()[-1]:
            # Off the ground: no best antenna, no profile.
            check(chosen is None and cell["profil"] is None, f"cell {point} off the ground: {cell}")
            continue
        check(chosen is not None and ",".join(cell["lignes"][chosen]) == best.stdout.decode().splitlines()[-1],
              f"cell {point}: best {chosen} against {best.stdout!r}")
        if profil_args is None:
            check(cell["profil"] is None, f"cell {point}: a profile on the plane")
            continue
        antenna = cell["lignes"][chosen][cell["entetes"].index("antenne")]
        drawn = run([couverture, "profil", name, "--mobile", cell["mobile"], "--antenne", antenna,
                     "-o", "p.svg"] + profil_args, cwd=saved)
        check(drawn.returncode == 0 and cell["profil"] == read(os.path.join(saved, "p.svg")).decode(),
              f"cell {point}: profile against profil {drawn.stderr!r}")


def check_switched_off(server, couverture, saved, sites, options):
    """The map's numbers those of ANTENNES, a site switched off among
    them; a server on the saved file gives it back switched off."""
    on = [s.get("actif", True) for s in sites]
    status, _, answer = server.ask("/api/carte", {"sites": sites, "options": options})
    counts = answer["decompte"]["par_antenne"] if status == 200 else []
    check(len(counts) == len(sites) and all(c == 0 for c, o in zip(counts, on) if not o)
          and all(f"antenne {i + 1} : eteinte" in answer["resume"] for i, o in enumerate(on) if not o),
          f"switched off: {status} {counts} {answer.get('resume')}")
    again = Server(couverture, saved, "sites.txt", ["--pas", "0.1"])
    status, _, state = again.ask("/api/etat") if again.port else (0, {}, {})
    check(status == 200 and [s["actif"] for s in state["sites"]] == on, f"saved state: {status} {state}")
    again.end()


def check_refusals(server, sites, earth):
    """Each refusal's status, message and, when its reason is one field's,
    that field as the page sends it (none otherwise)."""
    site = sites[0]
    cases = [
        ("unknown format", "/api/telecharger", {"sites": sites, "format": "pdf"}, 400, "format « pdf » inconnu",
         "format"),
        ("format missing", "/api/telecharger", {"sites": sites}, 400, "« format » attendu", None),
        ("pattern name not in ANTENNES", "/api/cellule",
         {"sites": [dict(site, fichier="autre.txt")], "point": [0, 0]}, 400, "inconnu", "fichier"),
        ("pattern number out of range", "/api/cellule",
         {"sites": [dict(site, numero=99)], "point": [0, 0]}, 400, "numero 99 hors de 1 a", "numero"),
        ("actif not a boolean", "/api/telecharger", {"sites": [dict(site, actif=1)], "format": "antennes"},
         400, "actif : true ou false attendu", "actif"),
        ("every site off", "/api/telecharger", {"sites": [dict(site, actif=False)], "format": "antennes"},
         400, "aucune antenne active", None),
        ("point of three figures", "/api/cellule", {"sites": sites, "point": [0, 0, 0]}, 400, "[x, y] attendu",
         None),
        ("position not a pair", "/api/position", {"km": [1]}, 400, "[x, y] attendu", None),
        ("number out of range", "/api/telecharger", {"sites": [dict(site, z=1e39)], "format": "antennes"},
         400, "trop grand pour un float", "z_site"),
        ("a site's loss not a number", "/api/carte", {"sites": [dict(site, perte="3")]}, 400,
         "antenne 1, perte : nombre attendu", "perte_site"),
        ("azimuth out of range", "/api/carte", {"sites": [dict(site, azimut=360.0)]}, 400,
         "antenne 1 : azimut 360 hors de [0, 360)", "azimut"),
        ("tilt out of range", "/api/telecharger", {"sites": [dict(site, tilt=-91.0)], "format": "png"}, 400,
         "antenne 1 : tilt -91 hors de [-90, 90]", "tilt"),
        ("threshold not a number", "/api/carte", {"sites": sites, "options": {"seuil": "-90"}}, 400,
         "options, seuil : nombre attendu", "seuil"),
        ("zone of three figures", "/api/carte", {"sites": sites, "options": {"zone": [0, 1, 2]}}, 400,
         "options, zone : [xmin, xmax, ymin, ymax] attendu", "zone"),
        ("empty zone", "/api/carte", {"sites": sites, "options": {"zone": [1, 0, 0, 1]}}, 422,
         "zone vide", "zone"),
        ("step of zero", "/api/telecharger", {"sites": sites, "options": {"pas": 0}, "format": "png"}, 422,
         "le pas doit etre un nombre positif", "pas"),
        ("preview out of range", "/api/telecharger", {"sites": sites, "apercu": 65, "format": "png"}, 400,
         "apercu : nombre de 1 a 64 attendu", "apercu"),
        ("preview on a cell", "/api/cellule", {"sites": sites, "apercu": 4, "point": [0, 0]}, 400,
         "champ inconnu « apercu »", None),
        # The options refused as the map refuses them.
        ("unknown model on a cell", "/api/cellule",
         {"sites": sites, "options": {"modele": "inconnu"}, "point": [0, 0]}, 400, "modele inconnu « inconnu »",
         "modele"),
        ("unknown back half on a download", "/api/telecharger",
         {"sites": sites, "options": {"arriere": "x"}, "format": "svg"}, 400, "--arriere : y ou azimut attendu",
         "arriere"),
        ("unknown ITM field on a cell", "/api/cellule",
         {"sites": sites, "options": {"itm": {"pluie": "1"}}, "point": [0, 0]}, 400, "champ inconnu « pluie »",
         "itm"),
        ("ITM value out of range on a download", "/api/telecharger",
         {"sites": sites, "options": {"itm": {"climat": "9"}}, "format": "csv"}, 400, "--climat", "climat"),
        ("exclusive ITM refractivities", "/api/carte",
         {"sites": sites, "options": {"itm": {"ns": 300, "refractivite": 310}}}, 400,
         "--ns et --refractivite s'excluent", "ns"),
        ("mobile without a value", "/api/carte", {"sites": sites, "options": {"modele": "hata-rural", "z": 0}},
         422, "--z : hata-rural n'a pas de valeur", "z"),
    ]
    if not earth:
        cases.append(("deygout on the plane", "/api/cellule",
                      {"sites": sites, "options": {"modele": "deygout"}, "point": [0, 0]}, 400,
                      "--terrain MNT attendu", "modele"))
    if earth:
        cases.append(("latitude out of range", "/api/cellule", {"sites": [dict(site, x=95.0)], "point": [0, 0]},
                      400, "antenne 1", "x"))
    for what, path, body, status, words, field in cases:
        got, _, answer = server.ask(path, body)
        check(got == status and isinstance(answer, dict) and words in answer.get("erreur", "")
              and answer.get("champ") == field,
              f"{what}: {got} {answer!r}, {status} «{words}» {field} expected")
        check(server.ask("/api/etat")[0] == 200, f"{what}: the server answers on")


def check_position(server, km, earth, ground_column=None, saved=None, couverture=None, name=None, args=()):
    status, _, answer = server.ask("/api/position", {"km": km})
    check(status == 200, f"position {km}: {status} {answer}")
    if status != 200:
        return
    back = answer["km"]
    check(all(abs(a - b) < 1e-6 for a, b in zip(back, km)), f"position {km}: back at {back}")
    check((answer["latlon"] is not None) == earth, f"position {km}: latlon {answer['latlon']}")
    if not earth:
        check(answer["coordonnees"] == back and answer["sol_m"] is None, f"position on the plane: {answer}")
    if ground_column is None:
        return
    mobile = ",".join(repr(v) for v in answer["coordonnees"]) + ",0.0015"
    rows = run([couverture, "points", name, "--mobile", mobile] + list(args), cwd=saved)
    lines = rows.stdout.decode().splitlines()
    column = lines[0].split(",").index(ground_column)
    check(answer["sol_m"] is not None and f"{answer['sol_m']:.2f}" == lines[1].split(",")[column],
          f"position {km}: ground {answer['sol_m']} against points {lines[1]}")


def check_ground_zone(server, terrain):
    """The ground's zone: ground 0.1 km within each edge's middle, none
    0.1 km beyond it (the box bounds the DEM's curved edges)."""
    check(terrain is not None and len(terrain["zone"]) == 4, f"terrain: {terrain}")
    if terrain is None:
        return
    xmin, xmax, ymin, ymax = terrain["zone"]
    xmid, ymid = (xmin + xmax) / 2, (ymin + ymax) / 2
    for edge, inward in (([xmin, ymid], [0.1, 0]), ([xmax, ymid], [-0.1, 0]),
                         ([xmid, ymin], [0, 0.1]), ([xmid, ymax], [0, -0.1])):
        for sign, grounded in ((1, True), (-1, False)):
            km = [edge[0] + sign * inward[0], edge[1] + sign * inward[1]]
            status, _, answer = server.ask("/api/position", {"km": km})
            check(status == 200 and (answer["sol_m"] is not None) == grounded,
                  f"ground at {km} of the zone {terrain['zone']}: {status} {answer}")


def check_models_and_bounds(server, state, couverture, cell):
    """The state's models, those of carte --help in its order, the terrain
    ones last; each bound taken at its edge and refused beyond it, with
    the field named."""
    shown = run([couverture, "carte", "--help"]).stdout.decode()
    listed = re.search(r"--modele NOM(.*?)--arriere", shown, re.S).group(1)
    # Every model the program lists (couverture --modeles: its name, then
    # "plan" or "terrain"), those the help names, in the help's order.
    kinds = dict(line.split("\t")[:2] for line in run([couverture, "--modeles"]).stdout.decode().splitlines())
    names = [n for n in re.findall(r"[a-z][a-z0-9]*(?:-[a-z0-9]+)*", listed) if n in kinds]
    models = state["modeles"]
    check(len(names) == len(kinds) and [m["nom"] for m in models] == names
          and all(m["terrain"] == (kinds[m["nom"]] == "terrain") and m["description"] for m in models),
          f"models {models} against carte's help {names}")
    bounds = state["bornes"]
    site = state["sites"][0]
    for field, beyond in (("azimut", 360.0), ("tilt", 90.5), ("tilt", -90.5)):
        low, high = bounds[field]["min"], bounds[field]["max"]
        for value in (low, high):
            got, _, answer = server.ask("/api/cellule", dict(cell, sites=[dict(site, **{field: value})]))
            check(got == 200, f"{field} {value}, at its bound: {got} {answer}")
        got, _, answer = server.ask("/api/cellule", dict(cell, sites=[dict(site, **{field: beyond})]))
        check(got == 400 and answer.get("champ") == field, f"{field} {beyond}, beyond {low}..{high}: {got} {answer}")
    if "z" in cell.get("options", {}):
        # Under ITM: its heights, km.
        low, high = bounds["z"]["min"], bounds["z"]["max"]
        check((low, high) == (0.0005, 3), f"ITM's heights {bounds['z']}")
        for value, status in ((low, 200), (high, 200), (0.00049, 422), (3.01, 422)):
            got, _, answer = server.ask("/api/carte", {"sites": [site], "options": {"z": value, "pas": 2}})
            check(got == status and (status == 200 or answer.get("champ") == "z"), f"z {value}: {got} {answer}")


def check_preview_download(server, sites, options, stem):
    """A preview's download is the preview shown, its command line at its
    step."""
    asked = {"sites": sites, "options": options, "apercu": 4}
    got, _, shown = server.ask("/api/carte", asked)
    status, headers, data = server.ask("/api/telecharger", dict(asked, format="png"))
    check(got == 200 and status == 200 and data == base64.b64decode(shown["png"])
          and shlex.split(headers.get("X-Commande", "")) == shlex.split(shown["commande"])
          and stem + ".png" in shown["commande"],
          f"preview download: {status} against the preview shown {got}")


def check_classes(server, state):
    """The start's classes against the key of the SVG the same map draws:
    each swatch's colour and text, in order; contiguous bounds, the
    covered ones from the threshold."""
    status, _, svg = server.ask("/api/telecharger", {"sites": state["sites"], "format": "svg"})
    key = re.findall(r'<rect [^>]*fill="(#[0-9a-f]{6})" stroke="#666"[^>]*/>\n<text [^>]*>([^<]*)</text>',
                     svg.decode() if status == 200 else "")
    classes = state["classes"]
    check([(c["couleur"], c["texte"]) for c in classes] == [(f, html.unescape(t)) for f, t in key],
          f"classes {classes} against the key {key}")
    threshold = state["options"]["seuil"]
    check(all(classes[i]["de"] == classes[i + 1]["a"] for i in range(len(classes) - 2))
          and classes[5]["de"] == threshold and classes[-1]["de"] is None and classes[-1]["a"] is None,
          f"class bounds at {threshold}: {classes}")


def main():
    couverture, source = sys.argv[1], sys.argv[2]
    with Folder() as folder:
        origin = folder.path("plane")
        os.mkdir(origin)
        shutil.copy(os.path.join(source, "data", "exemple.txt"), origin)
        with open(os.path.join(origin, "sites.txt"), "wb") as f:
            f.write(SITES)
        server = Server(couverture, origin, "sites.txt", ["--pas", "0.1"])
        check(server.port > 0, "plane: listening")
        if server.port:
            status, _, state = server.ask("/api/etat")
            sites = state["sites"]
            check([s["fichier"] for s in sites] == ["exemple", "exemple.txt", "exemple"]
                  and state["nom"] == "sites.txt" and state["repere"]["coordonnees"] == "km"
                  and state["terrain"] is None
                  and (state["options"]["modele"], state["options"]["arriere"]) == ("espace-libre", "y"),
                  f"plane state: {state}")
            changed = [dict(sites[0], x=0.30000001192092896, azimut=0.1), dict(sites[1], actif=False),
                       dict(sites[2], y=-2.5, numero=3, puissance=1e-7)]
            options = {"seuil": -90, "z": 0.0015}
            args = ["--pas", "0.1", "--seuil", "-90", "--z", "0.0015"]
            saved = check_downloads(server, couverture, origin, "sites.txt", changed, options, args, False)
            if saved:
                check_cells(server, couverture, saved, "sites.txt", changed, options, [],
                            ([1.5, -0.8], [0.25, 0.5], [-3.0, 2.0]))
                check_switched_off(server, couverture, saved, changed, options)
            # Another model and back half: the cells and files are theirs.
            remodelled = dict(options, modele="hata-urbain", arriere="azimut")
            chosen = ["--modele", "hata-urbain", "--arriere", "azimut"]
            saved = check_downloads(server, couverture, origin, "sites.txt", changed, remodelled, args + chosen,
                                    False)
            if saved:
                check_cells(server, couverture, saved, "sites.txt", changed, remodelled, chosen,
                            ([1.5, -0.8], [0.25, 0.5]))
            check_position(server, [1.25, -0.5], False)
            check_preview_download(server, changed, options, "sites")
            check_models_and_bounds(server, state, couverture, {"point": [0.5, 0.5]})
            check_classes(server, state)
            check_refusals(server, sites, False)
            server.end()
        for name in ("relief.tif", "sites_terrain.txt", "exemple.txt"):
            os.makedirs(folder.path("relief"), exist_ok=True)
            shutil.copy(os.path.join(source, "data", name), folder.path("relief"))
        ground = ["--terrain", "relief.tif", "--modele", "itm"]
        server = Server(couverture, folder.path("relief"), "sites_terrain.txt",
                        ["--geo", "--pas", "0.25", "--z", "0.0015"] + ground)
        check(server.port > 0, "relief: listening")
        if server.port:
            status, _, state = server.ask("/api/etat")
            sites = state["sites"]
            check(state["repere"]["coordonnees"] == "geo" and sites[0]["x"] == 45.2333
                  and sites[0]["km"] == [0, 0] and state["options"]["modele"] == "itm"
                  and state["options"]["z"] == 0.0015, f"relief state: {state}")
            # The first site off: the frame stays the start's, as --origine keeps it.
            known = ["--geo", "--origine", "45.2333,5.0917"]
            changed = [dict(sites[0], actif=False), sites[1], dict(sites[2], x=45.17, z=0.04)]
            args = ["--pas", "0.25", "--z", "0.0015"] + known + ground
            saved = check_downloads(server, couverture, folder.path("relief"), "sites_terrain.txt", changed,
                                    {}, args, True)
            if saved:
                check_cells(server, couverture, saved, "sites_terrain.txt", changed, {}, known + ground,
                            ([2.0, -3.0], [5.5, -6.0], [40.0, 0.0], [400.0, 0.0]), known + ground)
                check_position(server, [2.0, -3.0], True, "sol_mobile_m", saved, couverture,
                               "sites_terrain.txt", known + ground)
            # Deygout in place of the start's ITM, then ITM with other parameters.
            for what, options, model in (
                    ("deygout", {"modele": "deygout"}, ["--terrain", "relief.tif", "--modele", "deygout"]),
                    ("itm parameters", {"itm": {"climat": "3", "polarisation": "horizontale", "temps": "90"}},
                     ground + ["--climat", "3", "--polarisation", "horizontale", "--temps", "90"])):
                args = ["--pas", "0.25", "--z", "0.0015"] + known + model
                saved = check_downloads(server, couverture, folder.path("relief"), "sites_terrain.txt", changed,
                                        options, args, True)
                check(saved is not None, f"{what}: downloads")
                if saved:
                    check_cells(server, couverture, saved, "sites_terrain.txt", changed, options, known + model,
                                ([2.0, -3.0], [5.5, -6.0]), known + model)
            check_models_and_bounds(server, state, couverture, {"point": [1.0, -1.0], "options": {"z": 0.0015}})
            check_refusals(server, sites, True)
            server.end()
        check_cut_zone(couverture, folder.path("relief"))
        check_crs(couverture, source, folder)
    return check.verdict("serve_files")


def check_cut_zone(couverture, relief):
    """A site 3.7 km from relief.tif's northern edge: the default zone cut
    to the DEM (terrain_cli_test works it out through PROJ) is the page's,
    said on standard error at the start."""
    with open(os.path.join(relief, "near.txt"), "w") as f:
        f.write("45.3 5.3 0.03 45 0 900 20 3 exemple 1\n")
    server = Server(couverture, relief, "near.txt", ["--geo", "--terrain", "relief.tif"])
    status, _, state = server.ask("/api/etat") if server.port else (0, {}, {})
    server.end()
    said = server.process.stderr.read().decode()
    check(status == 200 and state["options"]["zone"] == [-5, 2.55, -5, 3.7] and state["options"]["pas"] == 0.01
          and "coupee a --zone -5,2.55,-5,3.7 --pas 0.01 (km)" in said,
          f"the cut zone: {status} {state.get('options')} {said!r}")


def check_crs(couverture, source, folder):
    """Sites in Lambert-93 eastings and northings: a position's
    coordinates back through PROJ's inverse, the saved file's map and
    cells as carte's and points'."""
    origin = folder.path("crs")
    os.mkdir(origin)
    shutil.copy(os.path.join(source, "data", "exemple.txt"), origin)
    with open(os.path.join(origin, "lambert.txt"), "wb") as f:
        f.write(b"860000 6457000 0.03 120 -2 900 20 3 exemple 1\n"
                b"865432.1 6450123.4 0.03 240 -2 900 20 3 exemple 2\n")
    server = Server(couverture, origin, "lambert.txt", ["--crs", "EPSG:2154", "--pas", "0.1"])
    check(server.port > 0, "crs: listening")
    if not server.port:
        return
    status, _, state = server.ask("/api/etat")
    sites = state["sites"]
    check(state["repere"] == {"coordonnees": "crs", "crs": "EPSG:2154", "origine": state["repere"]["origine"]}
          and sites[1]["x"] == 865432.1, f"crs state: {state}")
    lat, lon = state["repere"]["origine"]
    known = ["--crs", "EPSG:2154", "--origine", f"{lat!r},{lon!r}"]
    check_position(server, [1.25, -0.5], True)
    status, _, answer = server.ask("/api/position", {"km": [0, 0]})
    check(status == 200 and all(abs(a - b) < 1e-6 for a, b in zip(answer["coordonnees"], [860000, 6457000])),
          f"crs position of the origin: {answer}")
    changed = [dict(sites[0], x=860123.25), sites[1]]
    saved = check_downloads(server, couverture, origin, "lambert.txt", changed, {}, ["--pas", "0.1"] + known, True)
    if saved:
        check_cells(server, couverture, saved, "lambert.txt", changed, {}, known, ([1.5, -0.8], [-2.0, 3.0]))
    server.end()


if __name__ == "__main__":
    sys.exit(main())
