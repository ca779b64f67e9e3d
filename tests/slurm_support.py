"""What the tests on the local one-node Slurm share: a client command run
within a bound, a job's fields as scontrol gives them, and waiting, up to
a deadline, for a condition or a job's last state."""
import re
import subprocess
import time

# The bound on one client command (sbatch, scontrol, scancel), in seconds.
COMMAND_WAIT = 60
# A job's last states; "absent" once scontrol no longer knows it (a task
# of an array cancelled before it was started has no record of its own).
FINAL_STATES = {"absent", "COMPLETED", "CANCELLED", "FAILED", "TIMEOUT", "NODE_FAIL",
                "OUT_OF_MEMORY", "PREEMPTED", "BOOT_FAIL", "DEADLINE"}


def run(arguments, environment, **options):
    return subprocess.run(arguments, env=environment, capture_output=True, text=True,
                          timeout=COMMAND_WAIT, **options)


def job_fields(job, environment):
    """scontrol's fields of one job (or array task), {} once it is gone."""
    result = run(["scontrol", "-o", "show", "job", job], environment)
    if result.returncode != 0 or not result.stdout:
        return {}
    return dict(re.findall(r"(\w+)=(\S*)", result.stdout.splitlines()[0]))


def job_state(job, environment):
    return job_fields(job, environment).get("JobState", "absent")


def wait_until(predicate, deadline):
    """predicate's first true value, or its last one at the deadline (a
    time.monotonic() value)."""
    while True:
        value = predicate()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.5)


def wait_final_state(job, environment, deadline):
    """The job's last state, or its state at the deadline."""
    def final_state():
        state = job_state(job, environment)
        return state if state in FINAL_STATES else None
    return wait_until(final_state, deadline) or job_state(job, environment)
