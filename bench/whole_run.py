#!/usr/bin/env python3
"""Whole runs of liaison on a pattern file of many antennas: a session that
opens it and takes its last antenna, against `wc -l` on the same file.
Prints the median wall time of each, their ratio, and the peak resident
memory of liaison.

usage: whole_run.py BUILD_FOLDER [ANTENNAS] [RUNS]
(BUILD_FOLDER holds src/liaison, tools/make_patterns and bench/peak_rss)"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def timed(command, stdin_bytes, cwd):
    """Wall time of one run."""
    read_end, write_end = os.pipe()
    os.write(write_end, stdin_bytes)
    os.close(write_end)
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        process = subprocess.Popen(command, stdin=read_end, stdout=null, cwd=cwd)
        _, status = os.waitpid(process.pid, 0)
        elapsed = time.perf_counter() - start
    os.close(read_end)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"{command[0]} ended with status {process.returncode}")
    return elapsed


def peak_memory(peak_rss, command, stdin_bytes, cwd):
    """Peak resident memory of one run, in KiB."""
    run = subprocess.run([peak_rss] + command, input=stdin_bytes, cwd=cwd,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    return int(run.stderr.decode().split("peak_rss_kib")[-1])


def main():
    build = os.path.abspath(sys.argv[1])
    liaison = os.path.join(build, "src", "liaison")
    make_patterns = os.path.join(build, "tools", "make_patterns")
    peak_rss = os.path.join(build, "bench", "peak_rss")
    antennas = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 21
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "grand.txt")
        with open(path, "wb") as out:
            subprocess.run([make_patterns, str(antennas)], stdout=out, check=True)
        size = os.path.getsize(path)
        session = f"0 0 0 0 0 100 10 0 grand {antennas} 1 0 0 0 0 0\n".encode()
        ours, theirs = [], []
        for _ in range(runs):  # interleaved, so both see the same machine
            ours.append(timed([liaison], session, folder))
            theirs.append(timed(["wc", "-l", path], b"", folder))
        memory = peak_memory(peak_rss, [liaison], session, folder)
        ours_ms = statistics.median(ours) * 1000
        wc_ms = statistics.median(theirs) * 1000
        print(f"file: {antennas} antennas, {size / 2**20:.1f} MiB")
        print(f"liaison, session taking antenna {antennas}: {ours_ms:.1f} ms (median of {runs})")
        print(f"wc -l on the same file: {wc_ms:.1f} ms")
        print(f"ratio: {ours_ms / wc_ms:.2f}")
        print(f"liaison peak resident memory: {memory / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
