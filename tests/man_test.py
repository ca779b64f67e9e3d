#!/usr/bin/env python3
"""The man pages pass mandoc's checker with warnings counted as failures:
any message at the warning level or above fails, style notes aside. And
each "--synopsis PAGE PROGRAM COMMAND..." group: the SYNOPSIS of PAGE lists,
for each COMMAND, every option that "PROGRAM COMMAND --help" describes (its
usage line and its lines that begin with an option)."""
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--?[a-z][a-z0-9-]*)")


def synopsis_options(page, tool, command):
    """The options of the SYNOPSIS lines from ".B TOOL COMMAND" to ".br"."""
    with open(page, encoding="utf-8") as f:
        text = f.read()
    section = text.split(".SH SYNOPSIS", 1)[1].split("\n.SH ", 1)[0]
    found, inside = set(), False
    for line in section.splitlines():
        if line.startswith(".B ") and line.split()[1:3] == [tool, command]:
            inside = True
        elif line.strip() == ".br":
            inside = False
        elif inside:
            found.update(OPTION.findall(line.replace("\\-", "-")))
    return found


def help_options(program, command):
    run = subprocess.run([program, command, "--help"], capture_output=True, timeout=20)
    lines = run.stdout.decode().splitlines()
    found = set(OPTION.findall(lines[0].split(":", 1)[1])) if lines else set()
    for line in lines[1:]:
        match = re.match(r"\s+(--?[a-z][a-z0-9-]*)", line)
        if match:
            found.add(match.group(1))
    return run.returncode, found


def main():
    args = sys.argv[1:]
    groups = []
    while "--synopsis" in args:
        at = len(args) - 1 - args[::-1].index("--synopsis")
        groups.append(args[at + 1:])
        args = args[:at]
    failures = 0
    for page in args:
        run = subprocess.run(["mandoc", "-Tlint", "-Wwarning", page], capture_output=True,
                             timeout=20)
        if run.returncode != 0 or run.stdout or run.stderr:
            failures += 1
            print(f"{page}: status {run.returncode}\n{run.stdout.decode()}{run.stderr.decode()}")
    for page, program, *commands in groups:
        tool = program.rsplit("/", 1)[-1]
        for command in commands:
            status, described = help_options(program, command)
            listed = synopsis_options(page, tool, command)
            missing = sorted(described - listed)
            if status != 0 or not described or missing:
                failures += 1
                print(f"{page}: SYNOPSIS of {tool} {command} lacks {missing} "
                      f"(help status {status}, options {sorted(described)})")
    # Options that exclude each other: the help's entry of each, and the
    # page's, names the other.
    for page, program, *commands in groups:
        if "carte" not in commands:
            continue
        help_text = subprocess.run([program, "carte", "--help"], capture_output=True,
                                   timeout=20).stdout.decode()
        with open(page, encoding="utf-8") as f:
            roff = f.read().replace("\\-", "-")
        for option, other in (("--visibilite", "--kml"), ("--kml", "--visibilite")):
            entry = help_text.split("\n  " + option + " ", 1)
            item = roff.split("\n.TP\n.B" + ("I " if option == "--kml" else " ") + option, 1)
            entry = entry[1].split("\n  --", 1)[0] if len(entry) == 2 else ""
            item = item[1].split("\n.TP\n", 1)[0] if len(item) == 2 else ""
            if "exclut " + other not in entry or "exclut\n.BR " + other not in item:
                failures += 1
                print(f"{page}: {option} does not say it excludes {other} in both the help "
                      f"({entry!r}) and the page")
    print(f"man pages: {len(args)} pages, {failures} findings")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
