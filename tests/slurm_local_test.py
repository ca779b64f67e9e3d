#!/usr/bin/env python3
"""scripts/slurm-local on this machine: a cluster that starts, runs a job
array and a job that depends on it, cancels a task mid-run, and stops
leaving nothing behind.

Usage: slurm_local_test.py SLURM_LOCAL
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import slurm_support
from slurm_support import COMMAND_WAIT, job_fields, run

# The bound on all the waits for the jobs together, in seconds: each job
# here takes well under a second of work; the bound leaves room for a
# loaded machine and keeps a fault from hanging the suite (with start's
# and stop's own bounds, the test stays within CTest's timeout).
JOBS_WAIT = 180
# The cancelled task would sleep this long: far past every wait, so that
# it can only end by the cancel.
LONG_TASK = 600

TASK_IDS = [1, 2, 3]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


jobs_deadline = time.monotonic() + JOBS_WAIT


def wait_until(predicate):
    return slurm_support.wait_until(predicate, jobs_deadline)


def wait_final_state(job, environment):
    return slurm_support.wait_final_state(job, environment, jobs_deadline)


def submit(arguments, environment, folder):
    result = run(["sbatch", "--parsable", "-D", folder, "-o", os.path.join(folder, "%x.%A_%a.log")]
                 + arguments, environment)
    if result.returncode != 0:
        raise RuntimeError(f"sbatch {arguments}: {result.stderr.strip()}")
    return result.stdout.strip().split(";")[0]


def array_then_dependent(environment, scratch):
    """Three tasks write their ids; a job after them (afterok) joins them."""
    folder = os.path.join(scratch, "array")
    os.mkdir(folder)
    array = submit(["-J", "ids", f"--array={TASK_IDS[0]}-{TASK_IDS[-1]}", "--wrap",
                    'echo "$SLURM_ARRAY_TASK_ID" > "task.$SLURM_ARRAY_TASK_ID"'],
                   environment, folder)
    names = " ".join(f"task.{task}" for task in TASK_IDS)
    joined = submit(["-J", "join", f"--dependency=afterok:{array}", "--wrap",
                     f"cat {names} > joined"], environment, folder)
    state = wait_final_state(joined, environment)
    check(state == "COMPLETED", f"the dependent job ended {state}, not COMPLETED")
    for task in TASK_IDS:
        task_state = job_fields(f"{array}_{task}", environment).get("JobState")
        check(task_state == "COMPLETED", f"task {task} is {task_state}, not COMPLETED")
        path = os.path.join(folder, f"task.{task}")
        check(os.path.exists(path) and open(path).read() == f"{task}\n",
              f"task {task}'s file does not hold its id")
    path = os.path.join(folder, "joined")
    check(os.path.exists(path) and open(path).read() == "".join(f"{t}\n" for t in TASK_IDS),
          "the dependent job's file is not the tasks' ids in order")


def cancel_mid_run(environment, scratch):
    """Task 1 is cancelled while it runs; task 2 completes; the job after
    the array (afterok) then never starts. The cancel's signal may reach
    the sleep before its shell: "finished" is written only if the sleep
    itself ran to its end."""
    folder = os.path.join(scratch, "cancel")
    os.mkdir(folder)
    array = submit(["-J", "cancel", "--array=1-2", "--wrap",
                    'if [ "$SLURM_ARRAY_TASK_ID" = 1 ]; then echo $$ > started; '
                    f'sleep {LONG_TASK} && echo > finished; fi'], environment, folder)
    after = submit(["-J", "after", f"--dependency=afterok:{array}", "--wrap", "echo > after"],
                   environment, folder)
    started = os.path.join(folder, "started")
    if not check(wait_until(lambda: os.path.exists(started) and os.path.getsize(started) > 0),
                 "the long task never started"):
        return None
    pid = int(open(started).read())
    check(job_fields(f"{array}_1", environment).get("JobState") == "RUNNING",
          "the long task is not RUNNING before its cancel")
    cancelled = run(["scancel", f"{array}_1"], environment)
    check(cancelled.returncode == 0, f"scancel: {cancelled.stderr.strip()}")
    state = wait_final_state(f"{array}_1", environment)
    check(state == "CANCELLED", f"the cancelled task is {state}, not CANCELLED")
    state = wait_final_state(f"{array}_2", environment)
    check(state == "COMPLETED", f"the other task is {state}, not COMPLETED")
    never = "DependencyNeverSatisfied"
    reason = wait_until(lambda: job_fields(after, environment).get("Reason") == never)
    check(reason,
          f"the job after the cancelled task: {job_fields(after, environment)}")
    check(not os.path.exists(os.path.join(folder, "finished")), "the cancelled task ran to its end")
    check(not os.path.exists(os.path.join(folder, "after")), "the job after a cancelled task ran")
    return pid


def left_running(environment, scratch):
    """A job still running when the cluster stops: its shell's pid."""
    folder = os.path.join(scratch, "left")
    os.mkdir(folder)
    submit(["-J", "left", "--wrap", f"echo $$ > started; sleep {LONG_TASK}"], environment, folder)
    started = os.path.join(folder, "started")
    if check(wait_until(lambda: os.path.exists(started) and os.path.getsize(started) > 0),
             "the job left running never started"):
        return int(open(started).read())
    return None


def cluster_processes(cluster):
    """Processes that name the cluster's folder: in their environment (the
    jobs), their working folder or an open file (the daemons, the job
    steps)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                named = cluster.encode() in environ.read()
            links = [os.readlink(f"/proc/{entry}/cwd")] + [
                os.readlink(f"/proc/{entry}/fd/{fd}") for fd in os.listdir(f"/proc/{entry}/fd")]
            named = named or any(link.startswith(cluster + "/") for link in links)
        except OSError:
            continue
        if named and int(entry) != os.getpid():
            found.append(int(entry))
    return found


def refused_folder(slurm_local, scratch):
    """start refuses a folder that holds anything, and leaves it as it was."""
    folder = os.path.join(scratch, "full")
    os.mkdir(folder)
    kept = os.path.join(folder, "kept")
    open(kept, "w").write("kept\n")
    result = subprocess.run([slurm_local, "start"], env=dict(os.environ, LIAISON_SLURM_DIR=folder),
                            capture_output=True, text=True, timeout=COMMAND_WAIT)
    check(result.returncode == 1 and "n'est pas vide" in result.stderr and not result.stdout,
          f"start on a full folder: {result.returncode} {result.stdout!r} {result.stderr!r}")
    check(os.listdir(folder) == ["kept"] and open(kept).read() == "kept\n",
          "start changed a folder that it refused")


def stop_on_signal(number, frame):
    raise SystemExit(f"signal {number}: the cluster is stopped")


def main():
    global jobs_deadline
    # Interrupted (CTest's timeout, ^C), the test still stops its cluster.
    signal.signal(signal.SIGTERM, stop_on_signal)
    signal.signal(signal.SIGINT, stop_on_signal)
    slurm_local = sys.argv[1]
    scratch = tempfile.mkdtemp(prefix="slurm-test.")
    # munged wants every folder above its socket open to all for traversal.
    os.chmod(scratch, 0o755)
    cluster = os.path.join(scratch, "cluster")
    environment = dict(os.environ, LIAISON_SLURM_DIR=cluster)
    environment.pop("SLURM_CONF", None)
    long_tasks = []
    refused_folder(slurm_local, scratch)
    try:
        started = subprocess.run([slurm_local, "start"], env=environment, capture_output=True,
                                 text=True, timeout=300)
        if started.returncode != 0:
            sys.exit(f"slurm-local start failed:\n{started.stderr}")
        exports = dict(re.findall(r"^export (\w+)=(.*)$", started.stdout, re.M))
        check(exports == {"LIAISON_SLURM_DIR": cluster,
                          "SLURM_CONF": os.path.join(cluster, "slurm.conf")},
              f"start printed {started.stdout!r}")
        environment.update(exports)
        jobs_deadline = time.monotonic() + JOBS_WAIT
        status = run([slurm_local, "status"], environment)
        check(status.returncode == 0 and re.search(r"^\S+ idle ", status.stdout, re.M),
              f"status on a running cluster: {status.stdout}{status.stderr}")
        array_then_dependent(environment, scratch)
        long_tasks.append(cancel_mid_run(environment, scratch))
        long_tasks.append(left_running(environment, scratch))
    finally:
        stopped = subprocess.run([slurm_local, "stop"], env=environment, capture_output=True,
                                 text=True, timeout=300)
        check(stopped.returncode == 0, f"slurm-local stop failed: {stopped.stderr}")
        check(not os.path.exists(cluster), "stop left the cluster's folder")
        left = cluster_processes(cluster)
        check(not left, f"processes of the cluster still run after stop: {left}")
        for pid in long_tasks:
            check(pid is None or not os.path.exists(f"/proc/{pid}"),
                  f"a job's shell still runs after stop (pid {pid})")
        status = run([slurm_local, "status"], environment)
        check(status.returncode != 0, "status answers on a stopped cluster")
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
