#!/usr/bin/env python3
"""liaison on a real (pseudo-)terminal: the screen is cleared with ESC [ H
ESC [ 2 J, the final pause waits for one key press without Enter, and the
terminal's settings are as before once the program has ended."""
import os
import pty
import select
import sys
import termios
import time

CLEAR = b"\x1b[H\x1b[2J"
PAUSE = b"Appuyez sur une touche pour continuer..."


def read_until(fd, wanted, seen, limit=10.0):
    end = time.monotonic() + limit
    while wanted not in seen:
        left = end - time.monotonic()
        if left <= 0:
            raise AssertionError(f"never saw {wanted!r}; output so far: {seen[-400:]!r}")
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                raise AssertionError(f"output ended before {wanted!r}: {seen[-400:]!r}")
            seen += chunk
    return seen


def session(program, folder, interrupt):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execv(program, [program])
    before = termios.tcgetattr(fd)
    os.write(fd, b"0 0 0.03 120 -2 900 20 3 exemple 2 1.5 -0.8 0 0 0 0\n")
    seen = read_until(fd, PAUSE, b"")
    assert seen.count(CLEAR) == 3, f"{seen.count(CLEAR)} screen clears, expected 3"
    assert b"Puissance recue au niveau du mobile : -60.59 dBm" in seen

    # The pause waits: no end of the program while no key is pressed.
    time.sleep(0.5)
    done, _ = os.waitpid(pid, os.WNOHANG)
    assert done == 0, "the program ended without waiting for a key"
    waiting = termios.tcgetattr(fd)
    assert not waiting[3] & termios.ICANON and not waiting[3] & termios.ECHO, \
        "the pause does not read a single key without echo"

    if interrupt:
        os.write(fd, b"\x03")  # Ctrl-C: the program ends on SIGINT
        _, status = os.waitpid(pid, 0)
        assert os.WIFSIGNALED(status) and os.WTERMSIG(status) == 2, f"status {status}"
    else:
        os.write(fd, b"x")  # one key, no Enter
        seen = read_until(fd, PAUSE + b"\r\n", seen)
        _, status = os.waitpid(pid, 0)
        assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, f"status {status}"
        assert b"x" not in seen[seen.rindex(PAUSE):], "the key was echoed"
    assert termios.tcgetattr(fd)[3] == before[3], "terminal settings not restored"
    os.close(fd)


def main():
    program, folder = sys.argv[1:3]
    session(program, folder, interrupt=False)
    session(program, folder, interrupt=True)
    print("terminal: 2 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
