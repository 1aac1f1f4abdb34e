#!/usr/bin/env python3
"""The processes a test run left behind: still running once the tests have ended, found by a variable of the run
that their environment holds (a forked child that never reached its exec, a bus or server a test started and did
not stop). Each is named and ended; exits 1 when there was any.

    test_leftovers.py NAME=VALUE      (a VALUE ending in * matches any value that begins with the rest)

Only processes of this user are looked at (another user's environment cannot be read), never this one or its
parent.
"""
import os
import signal
import sys


def left_behind(mark):
    name, _, value = mark.partition("=")
    prefix = value.endswith("*")
    wanted = (name + "=" + value.rstrip("*")).encode()
    spared = {os.getpid(), os.getppid()}
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in spared:
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                variables = environ.read().split(b"\0")
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                command = cmdline.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
        except OSError:
            continue  # ended meanwhile, or not ours
        if any(v.startswith(wanted) if prefix else v == wanted for v in variables):
            found.append((int(entry), command))
    return found


def end(found):
    for pid, _ in found:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def main():
    found = left_behind(sys.argv[1])
    for pid, command in found:
        print(f"left behind by a test, ended: pid {pid}: {command or '(no command line)'}", flush=True)
    end(found)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
