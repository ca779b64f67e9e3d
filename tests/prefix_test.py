#!/usr/bin/env python3
"""liaison on every prefix of a complete session's input, cut at every byte
(so at every word boundary and inside every word). Each run must end by
itself within a second: with status 0 when the input runs out at a menu
prompt or after the answer that ends the session, with status 1 and the
end-of-input message when it runs out at any other prompt; and its output
must be what a run given the rest of the answers shows up to that prompt
(then, at a menu, the final pause)."""
import concurrent.futures
import os
import subprocess
import sys

import wine_runs

# (answer, whether it answers the menu); the session goes through every
# kind of prompt: the antenna's, the file name, the antenna number, the
# mobile's and the menu's three choices.
SESSION = [
    ("0", 0), ("0", 0), ("0.03", 0), ("360", 0), ("120", 0), ("-2", 0), ("900", 0),
    ("20", 0), ("3", 0), ("absent", 0), ("exemple", 0), ("7", 0), ("2", 0),
    ("1.5", 0), ("-0.8", 0), ("0", 0), ("0", 0), ("0", 0), ("3", 1),
    ("1", 0), ("1", 0), ("0", 0), ("2.5", 0), ("1", 0), ("2abc", 1),
    ("0", 0), ("0", 0), ("0", 0), ("0", 0), ("0", 0), ("100", 0), ("10", 0), ("0", 0),
    ("exemple", 0), ("4", 0), ("1", 1),
    ("5", 0), ("5", 0), ("0", 0), ("90", 0), ("0", 0), ("1800", 0), ("1", 0), ("0", 0),
    ("exemple", 0), ("1", 0), ("1", 0), ("1", 0), ("0", 0), ("0", 0), ("0", 0),
    ("fin", 1),
]
PROMPTS = ["x: ", "y: ", "z: ", "a: ", "t: ", "en MHz :\n", "en W :\n", "en dB :\n",
           "a ouvrir:\n", "entre 1 et 4)\n", "du mobile :\n", "Autre: Fin "]
PAUSE = "Appuyez sur une touche pour continuer...\n"
ENDED = "Fin de l'entree standard : saisie interrompue.\n"


class Run:
    """A finished run, its outputs with CR LF line ends made LF under Wine."""

    def __init__(self, completed, crlf):
        self.returncode = completed.returncode
        self.stdout, self.stderr = completed.stdout, completed.stderr
        self.bare_line_feeds = False
        if crlf:
            for text in (self.stdout, self.stderr):
                self.bare_line_feeds |= text.count(b"\n") != text.count(b"\r\n")
            self.stdout = self.stdout.replace(b"\r\n", b"\n")
            self.stderr = self.stderr.replace(b"\r\n", b"\n")


def run(command, folder, text):
    # A second chance for a loaded machine, not for a hang; Wine starts a
    # process in about half a second, so it gets longer.
    limit = 1.0 if len(command) == 1 else 30.0
    for attempt in range(2):
        try:
            return Run(wine_runs.run(command, input=text.encode(), capture_output=True,
                                     cwd=folder, timeout=limit), len(command) == 2)
        except subprocess.TimeoutExpired:
            if attempt == 1:
                raise AssertionError(f"no end within {limit} s for input {text!r}")


def main():
    """prefix_test.py PROGRAM FOLDER [WINE]: with WINE, PROGRAM is a Windows
    executable run by it, whose line ends must be CR LF."""
    program, folder = sys.argv[1:3]
    command = [program] if len(sys.argv) < 4 else [sys.argv[3], program]
    # Words separated by spaces and line ends alike.
    text = ""
    for i, (word, _) in enumerate(SESSION):
        text += word + ("\n" if i % 3 == 2 else " ")
    failures = 0

    def both(cut):
        prefix = text[:cut]
        done = len(prefix.split())
        rest = " ".join(word for word, _ in SESSION[done:])
        return run(command, folder, prefix), run(command, folder, prefix + "\n" + rest + "\n")

    jobs = 1 if len(command) == 1 else max(2, os.cpu_count() or 1)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(both, range(len(text) + 1)))
    for cut in range(len(text) + 1):
        prefix = text[:cut]
        words = prefix.split()
        done = len(words)
        finished = done == len(SESSION)
        at_menu = not finished and SESSION[done][1] == 1
        expected_status = 0 if finished or at_menu else 1
        got, whole_run = results[cut]
        out = got.stdout.decode("latin-1")
        err = got.stderr.decode("latin-1")
        whole = whole_run.stdout.decode("latin-1")
        problems = []
        if got.bare_line_feeds or whole_run.bare_line_feeds:
            problems.append("a line end is not CR LF")
        if got.returncode != expected_status:
            problems.append(f"status {got.returncode}, expected {expected_status}")
        if finished:
            if out != whole or err:
                problems.append("output differs from the whole session's")
        elif expected_status == 0:
            shown = out[:-len("\n" + PAUSE)] if out.endswith("\n" + PAUSE) else None
            if shown is None or not shown.endswith("Autre: Fin ") or not whole.startswith(shown):
                problems.append(f"does not end at the menu with the pause: {out[-120:]!r}")
            if err:
                problems.append(f"standard error {err!r}")
        else:
            if err != ENDED:
                problems.append(f"standard error {err!r}")
            if not whole.startswith(out) or not any(out.endswith(p) for p in PROMPTS):
                problems.append(f"output does not stop at a prompt: {out[-120:]!r}")
        if problems:
            failures += 1
            print(f"cut at {cut} ({prefix[-20:]!r}): " + "; ".join(problems))
    print(f"prefixes: {len(text) + 1 - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
