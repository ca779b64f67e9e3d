#!/usr/bin/env python3
"""couverture lot against one carte: the map of 30 masts of three sectors
at random over data/relief.tif, under ITM with --portee 5, at 0.05 km (480
x 680 cells), in tiles of TILE km; timed as one carte on one thread and on
every core, as lot executer (the tiles one after the other in one process,
one thread and every core), and as a job array on the local one-node Slurm
of scripts/slurm-local with 1, 2, 4 and every core's tasks at once, from
lot slurm to the assembly's end.  The overhead: the run's core-seconds
against carte's on one thread, in all and per tile; the scaling: carte's
one-thread time over the run's.  Each figure one run (the cluster's runs
are long); every assembled COG is checked against carte --geotiff.

usage: lot_bench.py BUILD_FOLDER [TILE_KM] [--sans-slurm]"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

# A mast's three sectors a line each, as the reach benchmark places them.
from reach_bench import sites

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RELIEF_ZONE = (-6, 18, -24, 10)
RELIEF_ORIGIN = "45.2333,5.0917"
STEP = 0.05
REACH = 5
MASTS = 30
# The bound on waiting for one submission's assembly, in seconds.
JOB_WAIT = 1800


def timed(command, env=None):
    start = time.perf_counter()
    subprocess.run(command, capture_output=True, check=True, env=env)
    return time.perf_counter() - start


def same_bits(a, b):
    """Whether two GeoTIFFs' bands hold the same floats (GDAL's bindings)."""
    script = ("import sys, numpy\nfrom osgeo import gdal\n"
              "d = [gdal.Open(p) for p in sys.argv[1:]]\n"
              "x = [v.GetRasterBand(1).ReadAsArray().view(numpy.uint32) for v in d]\n"
              "sys.exit(0 if numpy.array_equal(x[0], x[1]) else 1)\n")
    return subprocess.run(["/usr/bin/python3", "-c", script, a, b]).returncode == 0


def job_done(job, env):
    out = subprocess.run(["scontrol", "-o", "show", "job", job], capture_output=True, text=True,
                         env=env).stdout
    state = re.search(r"JobState=(\S+)", out)
    return state.group(1) if state and state.group(1) not in ("PENDING", "RUNNING", "CONFIGURING",
                                                                "COMPLETING") else None


def slurm_run(cv, folder, prepare, env, tasks):
    """Seconds from lot slurm to the assembly's end, with tasks at once."""
    shutil.rmtree(folder, ignore_errors=True)
    subprocess.run(prepare + ["-d", folder], capture_output=True, check=True, env=env)
    start = time.perf_counter()
    out = subprocess.run([cv, "lot", "slurm", folder, "--simultanees", str(tasks)],
                         capture_output=True, text=True, check=True, env=env).stdout
    job = re.search(r"^Assemblage : (\d+)$", out, re.M).group(1)
    while not job_done(job, env):
        if time.perf_counter() - start > JOB_WAIT:
            raise RuntimeError(f"the assembly {job} did not end")
        time.sleep(0.1)
    return time.perf_counter() - start, job_done(job, env)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    build, tile = args[0], float(args[1]) if len(args) > 1 else 6
    with_slurm = "--sans-slurm" not in sys.argv
    cv = os.path.join(os.path.abspath(build), "src", "couverture")
    cores = os.cpu_count()
    scratch = tempfile.mkdtemp(prefix="lot-bench.")
    os.chmod(scratch, 0o755)
    env = dict(os.environ)
    rows = []
    try:
        shutil.copy(os.path.join(SOURCE, "data", "exemple.txt"), scratch)
        path = os.path.join(scratch, "sites.txt")
        open(path, "w").write(sites(MASTS, box=RELIEF_ZONE))
        common = ["--origine", RELIEF_ORIGIN, "--terrain", os.path.join(SOURCE, "data", "relief.tif"),
                  "--modele", "itm", "--zone", ",".join(str(v) for v in RELIEF_ZONE), "--pas",
                  str(STEP), "--z", "0.0015", "--portee", str(REACH)]
        reference = os.path.join(scratch, "carte.tif")
        carte = [cv, "carte", path, *common, "-o", os.path.join(scratch, "c.svg"), "--geotiff", reference]
        one = timed(carte + ["--fils", "1"])
        rows.append(("carte, 1 thread", one, 1))
        rows.append((f"carte, {cores} threads", timed(carte + ["--fils", str(cores)]), cores))
        prepare = [cv, "lot", "preparer", path, *common, "--tuile", str(tile)]
        lot = os.path.join(scratch, "lot")
        subprocess.run(prepare + ["-d", lot], capture_output=True, check=True)
        with open(os.path.join(lot, "lot.json"), encoding="utf-8") as plan:
            count = len(json.load(plan)["tuiles"])
        for threads in (1, cores):
            shutil.rmtree(os.path.join(lot, "tuiles"), ignore_errors=True)
            seconds = timed([cv, "lot", "executer", lot, "--fils", str(threads)])
            seconds += timed([cv, "lot", "assembler", lot, "-o", os.path.join(scratch, "e.tif")])
            assert same_bits(reference, os.path.join(scratch, "e.tif"))
            rows.append((f"lot executer, {threads} thread{'s' if threads > 1 else ''}", seconds, threads))
        if with_slurm:
            env["LIAISON_SLURM_DIR"] = os.path.join(scratch, "cluster")
            env.pop("SLURM_CONF", None)
            started = subprocess.run([os.path.join(SOURCE, "scripts", "slurm-local"), "start"],
                                     capture_output=True, text=True, env=env, timeout=300)
            env.update(re.findall(r"^export (\w+)=(.*)$", started.stdout, re.M))
            for tasks in sorted({1, 2, 4, cores}):
                folder = os.path.join(scratch, f"slurm{tasks}")
                seconds, state = slurm_run(cv, folder, prepare, env, tasks)
                assert state == "COMPLETED" and same_bits(reference, os.path.join(folder, "carte.tif"))
                rows.append((f"Slurm, {tasks} task{'s' if tasks > 1 else ''} at once", seconds, tasks))
    finally:
        if with_slurm and "LIAISON_SLURM_DIR" in env:
            subprocess.run([os.path.join(SOURCE, "scripts", "slurm-local"), "stop"],
                           capture_output=True, env=env, timeout=300)
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"{3 * MASTS} antennas on data/relief.tif, ITM, --portee {REACH}, "
          f"{round(24 / STEP)} x {round(34 / STEP)} cells, {count} tiles of {tile} km:")
    print("| run | time | speed-up | overhead | per tile |")
    print("|---|---|---|---|---|")
    for name, seconds, cpus in rows:
        # The core-seconds beyond carte's on one thread (cores busy at
        # once, bounded by the tiles), over that time and per tile.
        busy = min(cpus, count) if name.startswith(("Slurm", "lot")) else cpus
        extra = seconds * busy - one
        print(f"| {name} | {seconds:.2f} s | {one / seconds:.2f} x | "
              f"{100 * extra / one:+.1f} % | {extra / count * 1000:+.0f} ms |")


if __name__ == "__main__":
    main()
