#!/usr/bin/env python3
"""couverture opens the library of the ground (GDAL, PROJ, cairo) only for
a run that needs it: `--help` and `points` on the plane load none of them,
as the dynamic loader's own trace (LD_DEBUG=files) lists what a run loads;
a run on the relief finds the library from the build tree and from an
install moved to another folder; with the library missing or not the
program's (garbage, a library without the entry point, one of another
build), a run on the relief says which file and why, with status 1 and
nothing written, while a run on the plane goes on.

usage: ground_library_test.py COUVERTURE BUILD_FOLDER SOURCE_FOLDER CMAKE"""
import os
import shutil
import subprocess
import sys

from cli_support import Checks, Folder, run

LIBRARY = "libliaison-sol.so"
GROUND_LIBRARIES = ("libgdal", "libproj", "libcairo", LIBRARY)
# What each run is given, from data/.
PLANE = ["points", "trois_secteurs.txt", "mobiles.txt"]
RELIEF = ["points", "sites_terrain.txt", "mobiles_terrain.txt", "--terrain", "relief.tif",
          "--geo", "--meilleure"]


def loaded(program, args, data):
    """The run, and the names of the objects the loader loaded for it."""
    env = dict(os.environ, LD_DEBUG="files")
    done = run([program] + args, cwd=data, env=env)
    names = set()
    # "  PID:\tfile=NAME [0];  generating link map": each object loaded, at
    # start or opened later.
    for line in done.stderr.decode("latin-1").splitlines():
        if "\tfile=" in line and line.endswith("generating link map"):
            names.add(os.path.basename(line.split("file=")[1].split(" ")[0]))
    return done, names


def ground_loaded(names):
    return sorted(n for n in names if n.startswith(GROUND_LIBRARIES))


def shared_library():
    """A shared library of the system, which is no library of the ground."""
    with open("/proc/self/maps") as maps:
        return next(line.split()[-1] for line in maps if "/libc.so" in line)


def plain(program, args, data):
    env = {k: v for k, v in os.environ.items() if k != "LD_DEBUG"}
    return run([program] + args, cwd=data, env=env)


def main():
    couverture, build, source, cmake = sys.argv[1:5]
    data = os.path.join(source, "data")
    check = Checks("ground_library")
    plane = plain(couverture, PLANE, data)
    relief = plain(couverture, RELIEF, data)
    check(plane.returncode == 0 and relief.returncode == 0 and relief.stdout,
          f"the build tree's runs: status {plane.returncode}, {relief.returncode}")

    # What loads: nothing of the ground without it, all of it with it (so
    # that the trace is shown to list what it must).
    traced = [("--help", ["--help"], False),
              ("points of 3 mobiles on the plane", PLANE, False),
              ("points on the relief", RELIEF, True)]
    for name, args, ground in traced:
        done, names = loaded(couverture, args, data)
        found = ground_loaded(names)
        expected = sorted(GROUND_LIBRARIES) if ground else []
        check(done.returncode == 0, f"{name}: status {done.returncode}")
        check(len(names) > 3, f"{name}: the loader's trace lists only {sorted(names)}")
        check([f.split(".so")[0] for f in found] == [e.split(".so")[0] for e in expected],
              f"{name}: loads {found}, expected {expected}")

    with Folder() as folder:
        # An install, moved whole to another folder.
        installed = folder.path("installe")
        done = run([cmake, "--install", build, "--prefix", installed])
        check(done.returncode == 0, f"cmake --install: {done.stderr.decode()[-300:]}")
        check(os.path.exists(os.path.join(installed, "lib", "liaison", LIBRARY)),
              f"the install has no lib/liaison/{LIBRARY}")
        moved = folder.path("deplace")
        os.rename(installed, moved)
        program = os.path.join(moved, "bin", "couverture")
        done = plain(program, RELIEF, data)
        check((done.returncode, done.stdout, done.stderr) == (0, relief.stdout, b""),
              f"the moved install on the relief: status {done.returncode}, {done.stderr[-300:]!r}")

        # The program alone, or beside a library that is not its own.
        alone = folder.path("seul")
        os.mkdir(alone)
        program = shutil.copy(couverture, alone)
        beside = os.path.join(alone, LIBRARY)
        expected_dir = os.path.normpath(os.path.join(alone, "..", "lib", "liaison", LIBRARY))
        with open(os.path.join(build, "src", LIBRARY), "rb") as f:
            real = f.read()
        stamp_at = real.index(b"liaison 1.")
        other_build = real[:stamp_at] + b"liaisoN" + real[stamp_at + 7:]
        # (name, the library beside the program or None, the message's start and end)
        cases = [
            ("missing", None,
             f"couverture: {expected_dir} : bibliotheque du terrain introuvable (ni la, ni a cote "
             f"du programme : {beside})\n", ""),
            ("garbage", b"pas une bibliotheque\n" * 100,
             f"couverture: {beside} : bibliotheque du terrain illisible (", ")\n"),
            ("without the entry point", open(shared_library(), "rb").read(),
             f"couverture: {beside} : bibliotheque du terrain illisible (sans le point d'entree "
             f"liaison_sol_table)\n", ""),
            ("of another build", other_build,
             f"couverture: {beside} : bibliotheque du terrain d'une autre construction que le "
             f"programme (« liaisoN", " » attendu)\n"),
        ]
        for name, library, start, end in cases:
            if os.path.exists(beside):
                os.remove(beside)
            if library is not None:
                with open(beside, "wb") as f:
                    f.write(library)
            out = os.path.join(alone, "carte.svg")
            done = plain(program, ["carte", "sites_terrain.txt", "--geo", "--terrain", "relief.tif",
                                   "-o", out, "--pas", "1"], data)
            err = done.stderr.decode()
            check(done.returncode == 1 and err.startswith(start) and err.endswith(end)
                  and err.count("\n") == 1,
                  f"{name}: status {done.returncode}, {err!r}, expected {start!r}...{end!r}")
            check(not os.path.exists(out) and not done.stdout, f"{name}: the map was written")
            done = plain(program, PLANE, data)
            check((done.returncode, done.stdout, done.stderr) == (0, plane.stdout, plane.stderr),
                  f"{name}: the plane run: status {done.returncode}, {done.stderr!r}")
    return check.verdict(f"{len(traced)} traced runs, {len(cases)} libraries")


if __name__ == "__main__":
    sys.exit(main())
