#!/usr/bin/env python3
"""Where the mathematical library of the Windows build (MinGW-w64) and that
of the Linux build (glibc) differ: tools/math_bits of both builds, the
Windows one under Wine, on the same 300,000 argument sets; prints, for
atan2, asin and log10, how many doubles differ and by how many units in
the last place at most. A measurement, not a test: the libraries may
differ; tests/windows_figures_test.py shows whether a stored figure does.

usage: math_library.py BUILD BUILD_WINDOWS [WINE]"""
import os
import subprocess
import sys


def main():
    build, windows = sys.argv[1:3]
    wine = sys.argv[3] if len(sys.argv) > 3 else "/usr/lib/wine/wine64"
    env = dict(os.environ, WINEDEBUG="-all")
    linux = subprocess.run([os.path.join(build, "tools", "math_bits")], capture_output=True,
                           check=True).stdout.decode().split()
    win = subprocess.run([wine, os.path.join(windows, "tools", "math_bits.exe")],
                         capture_output=True, check=True, env=env).stdout.decode().split()
    names = ["atan2", "asin", "log10"]
    count = len(linux) // 3
    for k, name in enumerate(names):
        pairs = list(zip(linux[k::3], win[k::3]))
        differing = [abs(int(a, 16) - int(b, 16)) for a, b in pairs if a != b]
        print(f"{name}: {len(differing)} of {count} doubles differ "
              f"({100 * len(differing) / count:.2f} %), at most {max(differing, default=0)} ulp")
    return 0 if len(win) == len(linux) else 1


if __name__ == "__main__":
    sys.exit(main())
