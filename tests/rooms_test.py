#!/usr/bin/env python3
"""couverture's rooms use each other downward only: a file of a room
includes the headers of its own room and of the rooms below it, never of
one above (sites, coverage, outputs, ground, the map session, the lots, the server,
then the command line), and the folders under them (terrain, itm, link,
...) include none of them.  The command line is no library: no file
outside src/couverture/, in the sources, the tests or the benchmarks,
includes one of its headers.

usage: rooms_test.py PROJECT_FOLDER"""
import os
import re
import sys

from cli_support import Checks

ROOMS = ("sites", "coverage", "outputs", "ground", "session", "batch", "serve", "couverture")
INCLUDE = re.compile(r'^\s*#\s*include\s+"(\w+)/', re.M)
SOURCES = (".h", ".cpp", ".inc")


def sources(folder):
    for base, _, names in sorted(os.walk(folder)):
        for name in sorted(names):
            if name.endswith(SOURCES):
                path = os.path.join(base, name)
                with open(path, encoding="utf-8") as f:
                    yield path, f.read()


def main():
    project = sys.argv[1]
    source = os.path.join(project, "src")
    check = Checks("rooms")
    files = 0
    for folder in sorted(os.listdir(source)):
        path = os.path.join(source, folder)
        if not os.path.isdir(path):
            continue
        # A folder below the rooms ranks under all of them.
        rank = ROOMS.index(folder) if folder in ROOMS else -1
        for name, text in sources(path):
            files += 1
            shown = os.path.relpath(name, project)
            for used in INCLUDE.findall(text):
                if used in ROOMS and ROOMS.index(used) > rank:
                    check.fail(f"{shown} includes a header of src/{used}/, a room above it")
    for folder in ("tests", "bench"):
        for name, text in sources(os.path.join(project, folder)):
            files += 1
            if "couverture" in INCLUDE.findall(text):
                check.fail(f"{os.path.relpath(name, project)} includes a header of the command line")
    return check.verdict(f"{files} files")


if __name__ == "__main__":
    sys.exit(main())
