#!/usr/bin/env python3
"""couverture's rooms use each other downward only: a file of a room
includes the headers of its own room and of the rooms below it, never of
one above (sites, then coverage, then outputs, then the command line), and
the folders under them (terrain, itm, link, ...) include none of the four.

usage: rooms_test.py SOURCE_FOLDER"""
import os
import re
import sys

from cli_support import Checks

ROOMS = ("sites", "coverage", "outputs", "ground", "serve", "couverture")
INCLUDE = re.compile(r'^\s*#\s*include\s+"(\w+)/', re.M)


def main():
    source = sys.argv[1]
    check = Checks("rooms")
    files = 0
    for folder in sorted(os.listdir(source)):
        path = os.path.join(source, folder)
        if not os.path.isdir(path):
            continue
        # A folder below the rooms ranks under all of them.
        rank = ROOMS.index(folder) if folder in ROOMS else -1
        for name in sorted(os.listdir(path)):
            if not name.endswith((".h", ".cpp", ".inc")):
                continue
            files += 1
            with open(os.path.join(path, name), encoding="utf-8") as f:
                text = f.read()
            for used in INCLUDE.findall(text):
                if used in ROOMS and ROOMS.index(used) > rank:
                    check.fail(f"src/{folder}/{name} includes a header of src/{used}/, a room above it")
    return check.verdict(f"{files} files")


if __name__ == "__main__":
    sys.exit(main())
