#!/usr/bin/env python3
"""Peak resident memory of liaison on 1 GiB inputs, measured with peak_rss:
a word of 1 GiB without white space on standard input (a number of 1 GiB
of digits at the antenna's x prompt), and a pattern file of 1 GiB whose
last antenna is taken. Fails when either peak reaches 16 MiB.

usage: memory_bounds.py BUILD_FOLDER"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading

GIB = 1 << 30
LIMIT_KIB = 16 * 1024
CHUNK = 1 << 20


def peak(peak_rss, liaison, folder, feed):
    """Runs liaison under peak_rss with feed() writing its standard input."""
    process = subprocess.Popen([peak_rss, liaison], cwd=folder, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    output = {}
    readers = [threading.Thread(target=lambda k=k, s=s: output.__setitem__(k, s.read()))
               for k, s in (("out", process.stdout), ("err", process.stderr))]
    for reader in readers:
        reader.start()
    feed(process.stdin)
    process.stdin.close()
    for reader in readers:
        reader.join()
    status = process.wait()
    err = output["err"].decode()
    kib = int(err.split("peak_rss_kib")[-1])
    return status, output["out"].decode("latin-1"), kib


def main():
    build = os.path.abspath(sys.argv[1])
    liaison = os.path.join(build, "src", "liaison")
    peak_rss = os.path.join(build, "bench", "peak_rss")
    make_patterns = os.path.join(build, "tools", "make_patterns")
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        # A pattern file of 1 GiB: one first line, then the 10,000 blocks of
        # a generated file over and over, so that every block stays in place.
        one = subprocess.run([make_patterns, "10000"], capture_output=True, check=True).stdout
        first, blocks = one.split(b"\n", 1)
        copies = -(-GIB // len(blocks))
        with open(os.path.join(folder, "grand.txt"), "wb") as out:
            out.write(first + b"\n")
            for _ in range(copies):
                out.write(blocks)
        antennas = copies * 10000
        size = os.path.getsize(os.path.join(folder, "grand.txt"))
        shutil.copy(os.path.join(os.path.dirname(build), "data", "exemple.txt"), folder)

        def word(stdin):
            stdin.write(b"\n")
            digits = b"9" * CHUNK
            for _ in range(GIB // CHUNK):
                stdin.write(digits)
            stdin.write(b" 0 0 0 0 100 10 0 exemple 1 1 0 0 0 0 0\n")

        def file_session(stdin):
            stdin.write(f"0 0 0 0 0 100 10 0 grand {antennas} 1 0 0 0 0 0\n".encode())

        cases = [
            ("a word of 1 GiB on standard input", word, ["Position : inf 0.00 0.00"]),
            # Its last block is the generated file's last, the omnidirectional one.
            (f"a pattern file of {size / GIB:.2f} GiB, antenna {antennas}", file_session,
             [f"Nombre d'antennes presentes dans le fichier : {antennas}\n",
              "\nGain : 8.00 dB"]),
        ]
        for what, feed, shown in cases:
            status, out, kib = peak(peak_rss, liaison, folder, feed)
            ok = status == 0 and all(text in out for text in shown) and kib < LIMIT_KIB
            failures += not ok
            print(f"{what}: status {status}, peak resident memory {kib / 1024:.1f} MiB"
                  f"{'' if ok else ' -- FAILED'}")
    print(f"memory bounds: {2 - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
