#!/usr/bin/env python3
"""The README's runnable examples, as written: each block ```sh that follows
a line <!-- exemple: FOLDER --> runs in bash (-e, pipefail) from a copy of
the project's FOLDER, with the built tools first on PATH; it must end with
status 0 and leave that copy as it was. "/tmp/" in a block, where the
examples write, becomes a temporary folder of the run's own. A block
```text after a line <!-- sortie --> is the standard output of the example
before it (CR LF read as LF, blanks at the ends of lines ignored, a line
"..." standing for any number of lines). A marker that no block follows,
and a tool that no example runs, are failures too. A marker
<!-- exemple: FOLDER, premiere ligne --> is of a server's example, which
runs until Ctrl-C: once its standard output holds a line, the example is
sent SIGINT, and must end with status 130 within ten seconds; that line is
its output."""
import os
import re
import selectors
import shutil
import signal
import subprocess
import sys
import tempfile

from cli_support import Checks, snapshot

TOOLS = ("liaison", "antennes", "couverture")
MARKER = re.compile(r"<!--\s*exemple:\s*([^\s,]+)(,\s*premiere ligne)?\s*-->")
OUTPUT = re.compile(r"<!--\s*sortie\s*-->")


def fenced_block(lines, at, language):
    """The text of the fenced block of that language opening at line `at`
    (blank lines before it skipped), and the line after it; None when the
    next line is not such a block."""
    while at < len(lines) and not lines[at].strip():
        at += 1
    if at >= len(lines) or lines[at].strip() != "```" + language:
        return None, at
    end = at + 1
    while end < len(lines) and lines[end].strip() != "```":
        end += 1
    if end >= len(lines):
        return None, at
    return "".join(lines[at + 1:end]), end + 1


def examples(readme):
    """(line number, folder, script, shown output or None) of each example,
    and the markers that no block follows."""
    with open(readme, encoding="utf-8") as f:
        lines = f.readlines()
    found, broken, outputs = [], [], set()
    for number, line in enumerate(lines):
        marker = MARKER.search(line)
        if marker:
            script, after = fenced_block(lines, number + 1, "sh")
            if script is None:
                broken.append(f"README.md:{number + 1}: no ```sh block after the marker")
                continue
            shown = None
            while after < len(lines) and not lines[after].strip():
                after += 1
            if after < len(lines) and OUTPUT.search(lines[after]):
                outputs.add(after)
                shown, _ = fenced_block(lines, after + 1, "text")
                if shown is None:
                    broken.append(f"README.md:{after + 1}: no ```text block after the marker")
            found.append((number + 1, marker.group(1), script, shown, bool(marker.group(2))))
    for number, line in enumerate(lines):
        if OUTPUT.search(line) and number not in outputs:
            broken.append(f"README.md:{number + 1}: an output that follows no example")
    return found, broken


def output_pattern(shown):
    """The regular expression of an output shown with "..." lines."""
    parts = []
    for line in shown.splitlines():
        parts.append(r"(?:[^\n]*\n)*?" if line.strip() == "..." else
                     re.escape(line.rstrip()) + r"\n")
    return re.compile("".join(parts))


def first_line(script, cwd, environment):
    """A server's example run until its first line of standard output,
    then sent SIGINT as Ctrl-C would: (status, that line, standard error);
    a status of None when it gave no line within 60 s or did not end
    within 10 s of the signal."""
    with subprocess.Popen(["bash", "-e", "-o", "pipefail", "-c", script], cwd=cwd,
                          env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, start_new_session=True) as run:
        chooser = selectors.DefaultSelector()
        chooser.register(run.stdout, selectors.EVENT_READ)
        line = run.stdout.readline() if chooser.select(timeout=60) else b""
        os.killpg(run.pid, signal.SIGINT)
        try:
            status = run.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(run.pid, signal.SIGKILL)
            run.wait()
            status = None
        return (status if line else None), line, run.stderr.read()


def normalised(output):
    text = output.decode("utf-8", "replace").replace("\r\n", "\n")
    lines = [line.rstrip() for line in text.split("\n")]
    if lines and lines[-1] == "":
        lines.pop()
    return "".join(line + "\n" for line in lines)


def main():
    tools_folder, source = sys.argv[1:3]
    check = Checks("readme")
    found, broken = examples(os.path.join(source, "README.md"))
    for message in broken:
        check.fail(message)
    used = set()
    environment = dict(os.environ)
    environment["PATH"] = os.path.abspath(tools_folder) + os.pathsep + environment.get("PATH", "")
    for line, folder, script, shown, server in found:
        used.update(tool for tool in TOOLS if re.search(rf"(^|[\s|;(]){tool}\b", script, re.M))
        with tempfile.TemporaryDirectory() as scratch:
            copy = os.path.join(scratch, "projet", folder)
            shutil.copytree(os.path.join(source, folder), copy)
            before = snapshot(copy)
            outputs = os.path.join(scratch, "tmp")
            os.mkdir(outputs)
            text = script.replace("/tmp/", outputs + "/")
            where = f"README.md:{line} (from {folder})"
            if server:
                # bash, signalled too, either ends with the server's 130 or
                # is itself ended by the signal once the server has ended.
                status, stdout, stderr = first_line(text, copy, environment)
                if status == -signal.SIGINT:
                    status = 128 + signal.SIGINT
                expected = 128 + signal.SIGINT
            else:
                run = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", text], cwd=copy,
                                     env=environment, stdin=subprocess.DEVNULL,
                                     capture_output=True, timeout=120)
                status, stdout, stderr, expected = run.returncode, run.stdout, run.stderr, 0
            if status != expected:
                check.fail(f"{where}: status {status}, {expected} expected\n{script}"
                           f"{stderr.decode('utf-8', 'replace')[:2000]}")
            if snapshot(copy) != before:
                check.fail(f"{where}: the example changed or wrote files in {folder}/")
            if shown is not None and not output_pattern(shown).fullmatch(normalised(stdout)):
                check.fail(f"{where}: the output differs from the one shown:\n"
                           f"{normalised(stdout)[:3000]}")
    for tool in TOOLS:
        if tool not in used:
            check.fail(f"no runnable example of {tool} in the README")
    return check.verdict(f"{len(found)} examples")


if __name__ == "__main__":
    sys.exit(main())
