#!/usr/bin/env python3
"""The man pages pass mandoc's checker with warnings counted as failures:
any message at the warning level or above fails, style notes aside."""
import subprocess
import sys


def main():
    failures = 0
    for page in sys.argv[1:]:
        run = subprocess.run(["mandoc", "-Tlint", "-Wwarning", page], capture_output=True,
                             timeout=20)
        if run.returncode != 0 or run.stdout or run.stderr:
            failures += 1
            print(f"{page}: status {run.returncode}\n{run.stdout.decode()}{run.stderr.decode()}")
    print(f"man pages: {len(sys.argv) - 1 - failures} clean, {failures} with findings")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
