"""Runs of the Windows build under Wine.

Now and then, under load, Wine ends a process with status 1 before the
program starts, so that neither standard output nor standard error gets a
byte (seen about once in a thousand runs). The project's programs never end
so: liaison writes its banner first, and reports a failed write on standard
error; antennes always writes one or the other. Such a run is therefore run
once more, and said so on standard error; its second result is the one
checked."""
import subprocess
import sys


def run(command, **kwargs):
    """subprocess.run, with a run that Wine did not start run again once."""
    result = subprocess.run(command, **kwargs)
    if len(command) > 1 and not result.stdout and not result.stderr:
        print(f"wine_runs: {command[-1]} gave no output (status {result.returncode}): "
              f"run again", file=sys.stderr)
        result = subprocess.run(command, **kwargs)
    return result
