#!/usr/bin/env python3
"""Runs liaison on one transcript: NAME.in on standard input, in the given
folder; compares standard output with NAME.out byte for byte, standard
error with NAME.err (empty when there is none), and the exit status.
With the output "full", standard output is /dev/full and only the status
and standard error are compared.

With a seventh argument, the program is a Windows executable run by that
Wine: each line end of its outputs must be CR LF, and the outputs are
compared once the CR of each is taken away."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import wine_runs  # noqa: E402


def without_crlf(text, what, failures):
    """The text with its CR LF line ends made LF; a bare LF is a failure."""
    if text.count(b"\n") != text.count(b"\r\n"):
        failures.append(f"{what}: a line end is not CR LF")
    return text.replace(b"\r\n", b"\n")


def main():
    program, cases, name, folder, status, output = sys.argv[1:7]
    command = [program] if len(sys.argv) < 8 else [sys.argv[7], program]
    base = os.path.join(cases, name)
    with open(base + ".in", "rb") as f:
        answers = f.read()
    expected_err = b""
    if os.path.exists(base + ".err"):
        with open(base + ".err", "rb") as f:
            expected_err = f.read()
    if output == "full":
        with open("/dev/full", "wb") as full:
            run = wine_runs.run(command, input=answers, stdout=full,
                                 stderr=subprocess.PIPE, cwd=folder, timeout=60)
        got_out = None
    else:
        run = wine_runs.run(command, input=answers, capture_output=True,
                             cwd=folder, timeout=60)
        got_out = run.stdout
    failures = []
    got_err = run.stderr
    if len(command) == 2:
        got_err = without_crlf(got_err, "standard error", failures)
        if got_out is not None:
            got_out = without_crlf(got_out, "standard output", failures)
    if run.returncode != int(status):
        failures.append(f"exit status {run.returncode}, expected {status}")
    if got_err != expected_err:
        failures.append(f"standard error {got_err!r}, expected {expected_err!r}")
    if got_out is not None:
        with open(base + ".out", "rb") as f:
            expected_out = f.read()
        if got_out != expected_out:
            where = next((i for i, (a, b) in enumerate(zip(got_out, expected_out)) if a != b),
                         min(len(got_out), len(expected_out)))
            failures.append(
                f"standard output differs at byte {where}:\n"
                f"  got      {got_out[max(0, where - 80):where + 80]!r}\n"
                f"  expected {expected_out[max(0, where - 80):where + 80]!r}")
    for failure in failures:
        print(f"{name}: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
