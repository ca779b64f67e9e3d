#!/usr/bin/env python3
"""couverture lot through the real program: a map prepared in tiles, its
tiles computed, then assembled, gives carte --geotiff's floats bit for bit
in the VRT and in the Cloud-Optimized GeoTIFF, carte's --png byte for
byte, its --kml (named by the same path) and carte's summary, on the
plane and over the ridge under ITM, with --portee and without; a tile
killed mid-run leaves nothing in tuiles/ and executer then computes only
the missing ones; an input changed since the plan is refused by name; the
assembly of a lot with a missing tile names it and writes nothing; the
refusals of the calls.  (With an interpreter that imports osgeo.)

usage: lot_cli_test.py COUVERTURE TERRAIN_FIXTURES PROJECT_FOLDER"""
import json
import os
import shutil
import signal
import subprocess
import sys
import time

import numpy as np
from osgeo import gdal

from cli_support import Checks, Folder, run

gdal.UseExceptions()

# Three antennas over 9 km, the first and third of another pattern than
# the second, so that every cell is served by someone and the tiles cut
# between them.
SITES = """-2 1 0.03 40 -2 900 20 3 exemple 1
3 -1 0.025 200 0 900 10 2 exemple 3
0.5 3 0.03 300 0 900 15 1 exemple 2
"""


def band(path):
    """The first band's floats as their bits, and the overview count."""
    data = gdal.Open(path)
    b = data.GetRasterBand(1)
    return b.ReadAsArray().view(np.uint32), b.GetOverviewCount(), data.GetGeoTransform()


class Lot:
    def __init__(self, couverture, folder):
        self.cv, self.folder = couverture, folder

    def __call__(self, *args, **kwargs):
        return run([self.cv, "lot", *args], **kwargs)


def same_as_carte(check, cv, folder, name, common, tile_km):
    """carte --geotiff and the lot of the same options, compared."""
    sites = folder.path("sites.txt")
    kml = [] if "--visibilite" in common else ["--kml", folder.path(name + ".kml")]
    carte = run([cv, "carte", sites, *common, "-o", folder.path(name + ".svg"),
                 "--geotiff", folder.path(name + ".tif"), "--png", folder.path(name + ".png"), *kml])
    check(carte.returncode == 0, f"{name}: carte: {carte.stderr.decode()}")
    lot = Lot(cv, folder)
    d = folder.path(name + "_lot")
    prepared = lot("preparer", sites, *common, "--tuile", str(tile_km), "-d", d)
    check(prepared.returncode == 0, f"{name}: preparer: {prepared.stderr.decode()}")
    plan = json.load(open(os.path.join(d, "lot.json")))
    tiles = len(plan["tuiles"])
    executed = lot("executer", d, "--fils", "3")
    check(executed.returncode == 0 and
          f"Tuiles : {tiles}, {tiles} calculees, 0 deja faites" in executed.stdout.decode(),
          f"{name}: executer: {executed.stdout.decode()} {executed.stderr.decode()}")
    lot_kml = ["--kml", folder.path(name + "_lot.kml")] if kml else []
    assembled = lot("assembler", d, "-o", folder.path(name + "_cog.tif"), "--png",
                    folder.path(name + "_lot.png"), *lot_kml)
    check(assembled.returncode == 0, f"{name}: assembler: {assembled.stderr.decode()}")
    check(assembled.returncode == 0 and open(folder.path(name + "_lot.png"), "rb").read() ==
          open(folder.path(name + ".png"), "rb").read(), f"{name}: the PNG is not carte's")
    if kml and assembled.returncode == 0:
        # The same document but for its pictures' names, and the same pictures.
        mine = open(folder.path(name + "_lot.kml"), "rb").read().replace(b"_lot_", b"_")
        check(mine == open(folder.path(name + ".kml"), "rb").read(), f"{name}: the KML is not carte's")
        for picture in ("carte", "legende"):
            check(open(folder.path(f"{name}_lot_{picture}.png"), "rb").read() ==
                  open(folder.path(f"{name}_{picture}.png"), "rb").read(),
                  f"{name}: the KML's {picture} is not carte's")
    check(assembled.stdout == carte.stdout,
          f"{name}: summaries differ:\n{assembled.stdout.decode()}\n{carte.stdout.decode()}")
    expected, _, transform = band(folder.path(name + ".tif"))
    for made in (os.path.join(d, "carte.vrt"), folder.path(name + "_cog.tif")):
        cells, overviews, made_transform = band(made)
        check(cells.shape == expected.shape and np.array_equal(cells, expected),
              f"{name}: {os.path.basename(made)}: "
              f"{np.count_nonzero(cells != expected) if cells.shape == expected.shape else cells.shape}"
              " cells differ from carte's")
        check(made_transform == transform, f"{name}: {made}: {made_transform} for {transform}")
    _, overviews, _ = band(folder.path(name + "_cog.tif"))
    # A map wider than a COG block of 256 has an overview.
    check(max(expected.shape) <= 256 or overviews >= 1, f"{name}: {overviews} overviews")
    return plan, carte.stdout


def check_maps(check, cv, ridge, folder):
    plane = ["--origine", "45.5,5.45", "--zone", "-4,4.3,-3.1,4", "--pas", "0.025", "--z", "0.0015",
             "--modele", "hata-urbain"]
    relief = ["--origine", "45.5,5.45", "--terrain", ridge, "--modele", "itm", "--zone",
              "-4,4.3,-3.1,4", "--pas", "0.1", "--z", "0.0015"]
    cases = (("plane", plane, 2.1), ("plane_reach", plane + ["--portee", "2.5"], 1.6),
             ("relief", relief, 2), ("relief_reach", relief + ["--portee", "3"], 1.4),
             ("relief_sight", ["--origine", "45.5,5.45", "--terrain", ridge, "--visibilite",
                               "--zone", "-4,4.3,-3.1,4", "--pas", "0.1", "--z", "0.0015"], 3))
    for name, common, tile_km in cases:
        plan, summary = same_as_carte(check, cv, folder, name, common, tile_km)
        # The last tiles of a row and a column are partial.
        width = plan["grille"]["largeur"]
        check(width % plan["cote_tuile"] != 0 and len(plan["tuiles"]) >= 6,
              f"{name}: {width} columns, tiles of {plan['cote_tuile']}, {len(plan['tuiles'])} tiles")
        if "reach" in name:
            check(b"Cellules hors de portee : 0\n" not in summary and b"hors de portee" in summary,
                  f"{name}: no cell beyond reach: {summary.decode()}")
            # Some tile leaves out an antenna beyond its reach.
            check(any(len(t["antennes"]) < 3 for t in plan["tuiles"]),
                  f"{name}: every tile computes every antenna")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def check_killed(check, cv, ridge, folder):
    """A tile killed mid-run leaves nothing; executer then runs the rest."""
    lot = Lot(cv, folder)
    d = folder.path("killed")
    prepared = lot("preparer", folder.path("sites.txt"), "--origine", "45.5,5.45", "--terrain",
                   ridge, "--modele", "itm", "--zone", "-20,20,-20,20", "--pas", "0.05", "--z",
                   "0.0015", "--tuile", "20", "-d", d)
    check(prepared.returncode == 0, f"killed: preparer: {prepared.stderr.decode()}")
    first = lot("tuile", d, "3")
    check(first.returncode == 0 and first.stdout == b"tuile 3 faite\n", f"tuile 3: {first}")
    again = lot("tuile", d, "3")
    check(again.returncode == 0 and again.stdout == b"tuile 3 deja faite\n", f"tuile 3 again: {again}")
    tiles = os.path.join(d, "tuiles")
    before = sorted(os.listdir(tiles))
    task = subprocess.Popen([cv, "lot", "tuile", d, "0"], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    # Killed once it has worked a while of its own CPU time (the tile takes
    # several times that): mid-run, however loaded the machine.
    while task.poll() is None and cpu_seconds(task.pid) < 0.3:
        time.sleep(0.02)
    finished_first = task.poll() is not None
    task.send_signal(signal.SIGKILL)
    task.communicate()
    check(not finished_first, "tuile 0 ended before it was killed: a larger zone is needed")
    check(sorted(os.listdir(tiles)) == before,
          f"killed: tuiles/ holds {sorted(os.listdir(tiles))}, {before} before")
    state = lot("etat", d)
    check(state.stdout.decode() == "Tuiles : 4\nFaites : 1 (3)\nManquantes : 3 (0-2)\nEn echec : 0\n",
          f"etat: {state.stdout.decode()}")
    executed = lot("executer", d, "--fils", "4")
    check(executed.returncode == 0 and executed.stdout == b"Tuiles : 4, 3 calculees, 1 deja faites\n",
          f"killed: executer: {executed.stdout.decode()} {executed.stderr.decode()}")
    assembled = lot("assembler", d)
    check(assembled.returncode == 0, f"killed: assembler: {assembled.stderr.decode()}")


def check_changes(check, cv, folder):
    """Inputs changed since the plan, a missing tile, the refusals."""
    lot = Lot(cv, folder)
    shutil.copytree(folder.name, folder.path("copie"), ignore=shutil.ignore_patterns("*_lot", "killed", "*.tif", "*.svg", "copie"))
    sites = folder.path("copie/sites.txt")
    d = folder.path("copie/lot")
    common = ["--origine", "45.5,5.45", "--zone", "-4,4,-3,4", "--pas", "0.1", "--seuil", "-90"]
    check(lot("preparer", sites, *common, "--tuile", "2", "-d", d).returncode == 0, "changes: preparer")
    # The same plan again is no change; another is refused.
    check(lot("preparer", sites, *common, "--tuile", "2", "-d", d).returncode == 0, "same plan again")
    other = lot("preparer", sites, *common, "--tuile", "3", "-d", d)
    check(other.returncode == 1 and b"tient deja un autre plan" in other.stderr, f"other plan: {other}")
    check(lot("tuile", d, "0").returncode == 0, "changes: tuile 0")
    missing = lot("assembler", d, "-o", folder.path("copie/carte.tif"))
    check(missing.returncode == 1 and
          f"tuile 1 manquante ; la reprendre : couverture lot tuile {d} 1\n".encode() in missing.stderr,
          f"missing: {missing.stderr.decode()}")
    check(not os.path.exists(os.path.join(d, "carte.vrt")) and
          not os.path.exists(folder.path("copie/carte.tif")), "missing: something was written")
    # The jobs written without a scheduler: the array of the missing tiles.
    written = lot("slurm", d, "--ecrire", "--simultanees", "3", "--partition", "p1")
    script = open(os.path.join(d, "lot.sbatch")).read() if written.returncode == 0 else ""
    check("#SBATCH --array=1-15%3\n" in script and "#SBATCH --partition=p1\n" in script and
          f"' lot tuile '{d}' \"$SLURM_ARRAY_TASK_ID\"\n" in script,
          f"lot.sbatch: {written.stderr.decode()}{script}")
    refused = lot("slurm", d, "--sbatch", "--comment='a b'")
    check(refused.returncode == 2 and b"caractere ' refuse" in refused.stderr,
          f"--sbatch with quotes: {refused.returncode} {refused.stderr.decode()}")
    pattern = folder.path("copie/exemple.txt")
    original = open(pattern, "rb").read()
    plan_text = open(os.path.join(d, "lot.json"), encoding="utf-8").read()
    edited = plan_text.replace('"-90"', '"-95"')
    check(edited != plan_text, "the plan holds no -90")
    changes = ((sites, SITES.encode() + b"# une ligne de plus\n", "ANTENNES a change"),
               (pattern, original + b"\n", f"le fichier de diagrammes {pattern} a change"),
               (os.path.join(d, "lot.json"), edited.encode(), "les options a change"))
    for path, changed, said in changes:
        kept = open(path, "rb").read()
        open(path, "wb").write(changed)
        refused = lot("tuile", d, "1")
        check(refused.returncode == 1 and said.encode() in refused.stderr,
              f"{said}: {refused.returncode} {refused.stderr.decode()}")
        check(not os.path.exists(os.path.join(d, "tuiles", "1.tif")), f"{said}: tile 1 written")
        state = lot("etat", d).stdout.decode()
        check(f"En echec : 1 (1)\n  tuile 1 : couverture: {d}: {said}" in state, f"{said}: etat: {state}")
        open(path, "wb").write(kept)
    calls = ((["tuile", d, "99"], 2, b"N de 0 a"), (["tuile", d, "-1"], 2, b"N de 0 a"),
             (["tuile", d, "../1"], 2, b"N de 0 a"), (["tuile", folder.path("rien"), "0"], 1, b"pas de plan"),
             (["etat", folder.path("rien")], 1, b"pas de plan"),
             (["preparer", sites, *common, "-d", d], 2, b"--tuile KM"),
             (["preparer", sites, "--zone", "-4,4,-3,4", "--tuile", "2", "-d", folder.path("x")], 2,
              b"--origine LAT,LON"),
             (["preparer", sites, *common, "--tuile", "2", "-d", folder.path("x"), "--geotiff", "a.tif"],
              2, b"--geotiff n'est pas une option du lot"),
             (["preparer", sites, *common, "--tuile", "0", "-d", folder.path("x")], 2, b"--tuile"),
             (["inconnue"], 2, b"sous-commande inconnue"))
    for args, status, said in calls:
        got = lot(*args)
        check(got.returncode == status and said in got.stderr,
              f"lot {' '.join(args)}: {got.returncode} {got.stderr.decode()}")
    check(not os.path.exists(folder.path("x")), "a refused preparer made its folder")


def main():
    cv, fixtures, project = sys.argv[1:4]
    check = Checks("lot")
    ridge = os.path.join(fixtures, "ridge")
    with Folder() as folder:
        shutil.copy(os.path.join(project, "data", "exemple.txt"), folder.path("exemple.txt"))
        folder.write("sites.txt", SITES)
        check_maps(check, cv, ridge, folder)
        check_killed(check, cv, ridge, folder)
        check_changes(check, cv, folder)
    return check.verdict()


if __name__ == "__main__":
    sys.exit(main())
