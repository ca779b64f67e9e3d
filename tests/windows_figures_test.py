#!/usr/bin/env python3
"""The Windows build's figures against the Linux build's: the same seeded,
generated sessions typed to both, in the sample's folder, and their
outputs compared once the Windows line ends (CR LF) are made LF. Each
session holds several passes of random antennas and mobiles, with the
awkward answers mixed in (a mobile on the antenna, a zero frequency, out of
range angles, numbers with trailing letters). Then the stored floats
themselves: budget_bits of both builds on the same 200,000 generated pairs,
every float compared bit for bit. Prints how many sessions, lines and
floats differ and the first differences; any difference fails.

usage: windows_figures_test.py LIAISON LIAISON_EXE WINE FOLDER BUDGET_BITS BUDGET_BITS_EXE"""
import concurrent.futures
import os
import random
import sys

import wine_runs

PASSES = 6


def number(rng, low, high, digits):
    return f"{rng.uniform(low, high):.{digits}f}"


def session(seed):
    rng = random.Random(seed)
    words = []
    for p in range(PASSES):
        odd = rng.random()
        x, y, z = (number(rng, -5, 5, rng.randint(0, 4)) for _ in range(3))
        azimuth = number(rng, 0, 359.99, rng.randint(0, 3))
        tilt = number(rng, -90, 90, rng.randint(0, 3))
        frequency = rng.choice(["900", "1800", "2100", "450", number(rng, 50, 3000, 2)])
        power = rng.choice(["20", "5", "40", number(rng, 0.1, 80, 3)])
        loss = number(rng, 0, 6, 2)
        antenna = [x, y, z, azimuth, tilt, frequency, power, loss, "exemple",
                   str(rng.randint(1, 4))]
        mobile = [number(rng, -10, 10, rng.randint(0, 5)) for _ in range(3)] + \
                 [number(rng, 0, 3, 1), number(rng, 0, 3, 1)]
        if odd < 0.05:
            mobile[:3] = antenna[:3]             # on the antenna
        elif odd < 0.08:
            antenna[5] = "0"                     # no frequency
        elif odd < 0.11:
            antenna[3:3] = ["360", "-1"]         # refused azimuths first
        elif odd < 0.14:
            antenna[9] = "2.7"                   # read as 2
        elif odd < 0.17:
            mobile[0] += "e"                     # "1.5e" is 1.5
        words += antenna + mobile + (["1"] if p + 1 < PASSES else ["0"])
    return (" ".join(words) + "\n").encode()


def run(command, folder, answers):
    return wine_runs.run(command, input=answers, capture_output=True, cwd=folder, timeout=60)


def main():
    liaison, exe, wine, folder, bits, bits_exe = sys.argv[1:7]
    count = 300

    def both(seed):
        answers = session(seed)
        return seed, run([liaison], folder, answers), run([wine, exe], folder, answers)

    jobs = max(2, os.cpu_count() or 1)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(both, range(count)))
    differing, figures, shown = 0, 0, 0
    for seed, linux, windows in results:
        out = windows.stdout.replace(b"\r\n", b"\n")
        if windows.stdout.count(b"\n") != windows.stdout.count(b"\r\n"):
            print(f"session {seed}: a line end is not CR LF")
            differing += 1
            continue
        if linux.returncode != windows.returncode or linux.stdout != out:
            differing += 1
            a, b = linux.stdout.decode().split("\n"), out.decode().split("\n")
            for la, lb in zip(a, b):
                if la != lb:
                    figures += 1
                    if shown < 10:
                        shown += 1
                        print(f"session {seed}: linux {la!r}, windows {lb!r}")
            if len(a) != len(b):
                print(f"session {seed}: {len(a)} lines on Linux, {len(b)} on Windows")
    passes = count * PASSES
    print(f"windows figures: {count} sessions of {PASSES} passes ({passes} link budgets), "
          f"{differing} sessions and {figures} lines differ")

    pairs = "200000"
    linux_bits = run([bits, pairs], folder, b"").stdout.decode().split("\n")
    windows_bits = run([wine, bits_exe, pairs], folder, b"").stdout.decode().replace("\r\n", "\n")
    windows_bits = windows_bits.split("\n")
    names = ["horizontal", "vertical", "distance", "propagation", "power"]
    floats = [0] * len(names)
    for n, (a, b) in enumerate(zip(linux_bits, windows_bits)):
        for k, (x, y) in enumerate(zip(a.split(), b.split())):
            if x != y:
                floats[k] += 1
                if sum(floats) <= 10:
                    print(f"pair {n}: {names[k]} {x} on Linux, {y} on Windows")
    complete = len(linux_bits) == len(windows_bits) == int(pairs) + 1
    print(f"windows floats: {pairs} pairs, differing floats " +
          ", ".join(f"{name} {c}" for name, c in zip(names, floats)) +
          ("" if complete else " -- OUTPUT CUT SHORT"))
    return 1 if differing or sum(floats) or not complete else 0


if __name__ == "__main__":
    sys.exit(main())
