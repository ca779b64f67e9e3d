#!/usr/bin/env python3
"""couverture lot slurm on a one-node cluster of scripts/slurm-local: a lot
of nine tiles over the ridge under ITM submitted as a job array and an
assembly after it; the VRT and the Cloud-Optimized GeoTIFF equal carte
--geotiff bit for bit and the assembly's log holds carte's summary. Then
three tiles are removed and resubmitted one task at a time, the last task
cancelled before it runs: the assembly never runs, the tile stays missing,
and a third submission computes only it, to the same result. The cluster
is stopped whatever happens.  (With an interpreter that imports osgeo.)

usage: lot_slurm_test.py SLURM_LOCAL COUVERTURE TERRAIN_FIXTURES PROJECT_FOLDER"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import numpy as np
from osgeo import gdal

import slurm_support
from slurm_support import run

gdal.UseExceptions()

# The bound on all the waits for the jobs together, in seconds: each task
# takes a fraction of a second; the bound leaves room for a loaded
# machine and keeps a fault from hanging the suite.
JOBS_WAIT = 240
SITES = """-2 1 0.03 40 -2 900 20 3 exemple 1
3 -1 0.025 200 0 900 10 2 exemple 3
0.5 3 0.03 300 0 900 15 1 exemple 2
"""
REMOVED = [2, 5, 7]

failures = []
deadline = time.monotonic() + JOBS_WAIT


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message, flush=True)
    return condition


def wait_final_state(job, environment):
    return slurm_support.wait_final_state(job, environment, deadline)


def bits(path):
    data = gdal.Open(path)  # held while its band is read
    return data.GetRasterBand(1).ReadAsArray().view(np.uint32)


def submitted(cv, folder, environment, *options):
    """lot slurm's ids: the array's (None when no tile is missing), its
    count of tasks, and the assembly's."""
    result = run([cv, "lot", "slurm", folder, *options], environment)
    check(result.returncode == 0, f"lot slurm: {result.stderr}")
    tasks = re.search(r"^Taches : (\d+) \((\d+) tuiles?\)$", result.stdout, re.M)
    joined = re.search(r"^Assemblage : (\d+)$", result.stdout, re.M)
    if not check(joined, f"lot slurm printed {result.stdout!r}"):
        raise RuntimeError("no assembly job")
    return (tasks.group(1), int(tasks.group(2))) if tasks else (None, 0), joined.group(1)


def same_as_carte(folder, expected, summary, what):
    for name in ("carte.vrt", "carte.tif"):
        path = os.path.join(folder, name)
        if check(os.path.exists(path), f"{what}: no {name}"):
            try:
                cells = bits(path)
            except RuntimeError as error:
                check(False, f"{what}: {name}: {error}")
                continue
            check(cells.shape == expected.shape and np.array_equal(cells, expected),
                  f"{what}: {name} differs from carte --geotiff")
    logs = [os.path.join(folder, "journaux", n) for n in os.listdir(os.path.join(folder, "journaux"))
            if n.startswith("assemblage_")]
    check(any(open(log).read() == summary for log in logs),
          f"{what}: no assembly log holds carte's summary")


def lot_on_cluster(cv, ridge, scratch, environment):
    sites = os.path.join(scratch, "sites.txt")
    open(sites, "w").write(SITES)
    common = ["--origine", "45.5,5.45", "--terrain", ridge, "--modele", "itm",
              "--zone", "-4,4.3,-3.1,4", "--pas", "0.1", "--z", "0.0015"]
    reference = os.path.join(scratch, "carte.tif")
    carte = run([cv, "carte", sites, *common, "-o", os.path.join(scratch, "carte.svg"),
                 "--geotiff", reference], environment)
    check(carte.returncode == 0, f"carte: {carte.stderr}")
    expected = bits(reference)
    folder = os.path.join(scratch, "lot")
    prepared = run([cv, "lot", "preparer", sites, *common, "--tuile", "3", "-d", folder], environment)
    check(prepared.returncode == 0 and "9 tuiles" in prepared.stdout, f"preparer: {prepared.stdout}{prepared.stderr}")
    (array, count), joined = submitted(cv, folder, environment)
    check(count == 9, f"first submission: {count} tasks")
    state = wait_final_state(joined, environment)
    check(state == "COMPLETED", f"the assembly ended {state}")
    same_as_carte(folder, expected, carte.stdout, "first")
    # Three tiles gone; one task at a time, the last cancelled before it runs.
    for n in REMOVED:
        for ending in (".tif", ".json"):
            os.remove(os.path.join(folder, "tuiles", f"{n}{ending}"))
    os.remove(os.path.join(folder, "carte.tif"))
    (array, count), joined = submitted(cv, folder, environment, "--simultanees", "1")
    check(count == len(REMOVED), f"second submission: {count} tasks")
    cancelled = run(["scancel", f"{array}_{REMOVED[-1]}"], environment)
    check(cancelled.returncode == 0, f"scancel: {cancelled.stderr}")
    task = wait_final_state(f"{array}_{REMOVED[-1]}", environment)
    check(task in ("CANCELLED", "absent"), f"the cancelled task ended {task}")
    state = wait_final_state(joined, environment)
    check(state != "COMPLETED", "the assembly ran after a cancelled task")
    check(not os.path.exists(os.path.join(folder, "carte.tif")), "a COG after a cancelled task")
    for n in REMOVED[:-1]:
        check(wait_final_state(f"{array}_{n}", environment) == "COMPLETED", f"task {n} did not complete")
    etat = run([cv, "lot", "etat", folder], environment)
    check(f"Manquantes : 1 ({REMOVED[-1]})\n" in etat.stdout, f"etat: {etat.stdout}")
    (array, count), joined = submitted(cv, folder, environment, "--sbatch", "--time=10")
    check(count == 1, f"third submission: {count} tasks")
    state = wait_final_state(joined, environment)
    check(state == "COMPLETED", f"the last assembly ended {state}")
    same_as_carte(folder, expected, carte.stdout, "resubmitted")


def stop_on_signal(number, frame):
    raise SystemExit(f"signal {number}: the cluster is stopped")


def main():
    global deadline
    signal.signal(signal.SIGTERM, stop_on_signal)
    signal.signal(signal.SIGINT, stop_on_signal)
    slurm_local, cv, fixtures, project = sys.argv[1:5]
    scratch = tempfile.mkdtemp(prefix="lot-slurm.")
    # munged wants every folder above its socket open to all for traversal.
    os.chmod(scratch, 0o755)
    shutil.copy(os.path.join(project, "data", "exemple.txt"), os.path.join(scratch, "exemple.txt"))
    cluster = os.path.join(scratch, "cluster")
    environment = dict(os.environ, LIAISON_SLURM_DIR=cluster)
    environment.pop("SLURM_CONF", None)
    try:
        started = subprocess.run([slurm_local, "start"], env=environment, capture_output=True,
                                 text=True, timeout=300)
        if started.returncode != 0:
            sys.exit(f"slurm-local start failed:\n{started.stderr}")
        environment.update(re.findall(r"^export (\w+)=(.*)$", started.stdout, re.M))
        deadline = time.monotonic() + JOBS_WAIT
        lot_on_cluster(cv, os.path.join(fixtures, "ridge"), scratch, environment)
    finally:
        stopped = subprocess.run([slurm_local, "stop"], env=environment, capture_output=True,
                                 text=True, timeout=300)
        check(stopped.returncode == 0, f"slurm-local stop failed: {stopped.stderr}")
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"lot_slurm: {len(failures)} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
