#!/usr/bin/env python3
"""Runs liaison on one transcript: NAME.in on standard input, in the given
folder; compares standard output with NAME.out byte for byte, standard
error with NAME.err (empty when there is none), and the exit status.
With the output "full", standard output is /dev/full and only the status
and standard error are compared."""
import os
import subprocess
import sys


def main():
    program, cases, name, folder, status, output = sys.argv[1:7]
    base = os.path.join(cases, name)
    with open(base + ".in", "rb") as f:
        answers = f.read()
    expected_err = b""
    if os.path.exists(base + ".err"):
        with open(base + ".err", "rb") as f:
            expected_err = f.read()
    if output == "full":
        with open("/dev/full", "wb") as full:
            run = subprocess.run([program], input=answers, stdout=full,
                                 stderr=subprocess.PIPE, cwd=folder, timeout=20)
        got_out = None
    else:
        run = subprocess.run([program], input=answers, capture_output=True,
                             cwd=folder, timeout=20)
        got_out = run.stdout
    failures = []
    if run.returncode != int(status):
        failures.append(f"exit status {run.returncode}, expected {status}")
    if run.stderr != expected_err:
        failures.append(f"standard error {run.stderr!r}, expected {expected_err!r}")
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
