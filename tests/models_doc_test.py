#!/usr/bin/env python3
"""The documents name every model couverture takes and each published
range of validity it warns with. The models and their ranges are the
built program's own ("couverture --modeles": a line per model, its name,
"plan" or "terrain", then "PARAMETER: RANGE" fields, tab-separated); the
names are checked against carte's help too. Each name must stand as a word
in the man page and the README, and each range ("150 a 1500 MHz", or a
bound's name such as "distance de rupture") in the French of both."""
import re
import subprocess
import sys


def word(name):
    return re.compile(r"(?<![\w-])" + re.escape(name) + r"(?![\w-])")


def listed_models(couverture):
    run = subprocess.run([couverture, "--modeles"], capture_output=True, timeout=20)
    if run.returncode != 0:
        sys.exit(f"couverture --modeles: status {run.returncode}: {run.stderr.decode()}")
    models = []
    for line in run.stdout.decode().splitlines():
        name, kind, *ranges = line.split("\t")
        models.append((name, kind, [r.split(": ", 1)[1] for r in ranges]))
    return models


def help_entry(couverture):
    """carte's --modele entry, its lines joined."""
    shown = subprocess.run([couverture, "carte", "--help"], capture_output=True,
                           timeout=20).stdout.decode()
    found = re.search(r"\n  --modele NOM(.*?)\n  --", shown, re.S)
    return " ".join(found.group(1).split()) if found else ""


def prose(path):
    """The document's text, roff's hyphens as hyphens, its lines joined."""
    with open(path, encoding="utf-8") as f:
        return " ".join(f.read().replace("\\-", "-").split())


def main():
    couverture, *documents = sys.argv[1:]
    models = listed_models(couverture)
    failures = []
    if not any(kind == "plan" for _, kind, _ in models) or not any(
            kind == "terrain" for _, kind, _ in models):
        failures.append(f"couverture --modeles lists no plane or no terrain model: {models}")
    entry = help_entry(couverture)
    for name, _, _ in models:
        if not word(name).search(entry):
            failures.append(f"carte --help's --modele does not name {name}: {entry!r}")
    for path in documents:
        text = prose(path)
        for name, _, ranges in models:
            if not word(name).search(text):
                failures.append(f"{path} does not name the model {name}")
            for shown in ranges:
                # The program's ASCII "150 a 1500 MHz" is the documents' "150 à 1500 MHz".
                written = re.sub(r"(\d) a (\d)", r"\1 à \2", shown)
                if written not in text:
                    failures.append(f"{path} does not give {name}'s range {written!r}")
    for failure in failures:
        print(failure)
    print(f"models in the documents: {len(models)} models, {len(documents)} documents, "
          f"{len(failures)} findings")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
