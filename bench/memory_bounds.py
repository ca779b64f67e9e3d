#!/usr/bin/env python3
"""Peak resident memory on large inputs, measured with peak_rss: liaison on
a word of 1 GiB without white space on standard input (a number of 1 GiB
of digits at the antenna's x prompt) and on a pattern file of 1 GiB whose
last antenna is taken, each under 16 MiB; couverture on a coverage map of
10,000 x 10,000 cells, under 64 MiB; the GeoTIFF writer on as many cells
given row by row, under 64 MiB with GDAL's own libraries (some 40 MiB of
them); the terrain of a map, a region of an Int16 DEM of nearly 2^26
samples loaded with terrain_rss and profiles drawn across it, under
256 MiB.

usage: memory_bounds.py BUILD_FOLDER"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading

GIB = 1 << 30
LIMIT_KIB = 16 * 1024
MAP_LIMIT_KIB = 64 * 1024
TERRAIN_LIMIT_KIB = 256 * 1024
CHUNK = 1 << 20


def peak(peak_rss, command, folder, feed):
    """Runs the command under peak_rss with feed() writing its standard input."""
    process = subprocess.Popen([peak_rss] + command, cwd=folder, stdin=subprocess.PIPE,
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
    couverture = os.path.join(build, "src", "couverture")
    peak_rss = os.path.join(build, "bench", "peak_rss")
    geotiff_rows = os.path.join(build, "bench", "geotiff_rows")
    terrain_rss = os.path.join(build, "bench", "terrain_rss")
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
            status, out, kib = peak(peak_rss, [liaison], folder, feed)
            ok = status == 0 and all(text in out for text in shown) and kib < LIMIT_KIB
            failures += not ok
            print(f"{what}: status {status}, peak resident memory {kib / 1024:.1f} MiB"
                  f"{'' if ok else ' -- FAILED'}")

        # A map of 10,000 x 10,000 cells: its memory follows its width.
        with open(os.path.join(folder, "site.txt"), "w") as f:
            f.write("0 0 0.03 45 -2 900 20 3 exemple 1\n")
        status, out, kib = peak(peak_rss, [couverture, "carte", "site.txt", "-o", "carte.svg",
                                           "--zone", "-10,10,-10,10", "--pas", "0.002",
                                           "--seuil", "-70", "--png", "carte.png"],
                                folder, lambda stdin: None)
        ok = (status == 0 and out.startswith("Grille : 10000 x 10000 cellules") and
              kib < MAP_LIMIT_KIB)
        failures += not ok
        print(f"a coverage map of 10000 x 10000 cells: status {status}, peak resident memory "
              f"{kib / 1024:.1f} MiB (SVG {os.path.getsize(os.path.join(folder, 'carte.svg')) / 2**20:.1f} MiB)"
              f"{'' if ok else ' -- FAILED'}")

        # The same cells as a GeoTIFF: GDAL holds a strip of a few rows.
        status, out, kib = peak(peak_rss, [geotiff_rows, "10000", "10000", "carte.tif"], folder,
                                lambda stdin: None)
        size = os.path.getsize(os.path.join(folder, "carte.tif")) if status == 0 else 0
        ok = status == 0 and size > 0 and kib < MAP_LIMIT_KIB
        failures += not ok
        print(f"a GeoTIFF of 10000 x 10000 cells: status {status}, peak resident memory "
              f"{kib / 1024:.1f} MiB (file {size / 2**20:.1f} MiB){'' if ok else ' -- FAILED'}")

        # 8200 x 8200 Int16 samples of 25 m in Lambert-93 around its origin
        # (46.5 N, 3 E), written by GDAL (deflated, a few hundred KiB); a
        # zone of 204 km a side needs 66,863,329 of them, 99.6 % of 2^26
        # (the frame's lattice reaches a node past the zone on every side).
        subprocess.run(["gdal_create", "-of", "GTiff", "-outsize", "8200", "8200", "-bands", "1",
                        "-ot", "Int16", "-burn", "300", "-a_nodata", "-32768",
                        "-co", "COMPRESS=DEFLATE", "-co", "TILED=YES", "-a_srs", "EPSG:2154",
                        "-a_ullr", "597500", "6702500", "802500", "6497500", "mnt.tif"],
                       cwd=folder, check=True, capture_output=True)
        status, out, kib = peak(peak_rss, [terrain_rss, "mnt.tif", "46.5", "3", "102"], folder,
                                lambda stdin: None)
        ok = (status == 0 and out.startswith("region 66863329 samples, 2 bytes a sample") and
              kib < TERRAIN_LIMIT_KIB)
        failures += not ok
        print(f"the terrain of a map, {out.strip()}: status {status}, peak resident memory "
              f"{kib / 1024:.1f} MiB{'' if ok else ' -- FAILED'}")
    print(f"memory bounds: {5 - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
