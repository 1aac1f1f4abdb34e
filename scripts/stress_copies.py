#!/usr/bin/env python3
"""Starts each test of the given labels many times at once, each copy in a sandbox of its own, for some rounds,
and prints every copy that failed, every ThreadSanitizer report and every process the copies left running (which
it ends). Exits 1 on any.

Run by stress.sh with the environment test.sh gives tests (lv_test_options); usage:
    stress_copies.py BUILD_DIR LABELS COPIES ROUNDS
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the scripts
import test_leftovers  # noqa: E402

REPORT = re.compile(r"^WARNING: ThreadSanitizer: (.*?)(?: \(pid=\d+\))?$")
# What differs between two copies of one report: addresses, pids, thread numbers, sizes of the allocations.
NOISE = [
    (re.compile(r"0x[0-9a-f]+"), "0x?"),
    (re.compile(r"\(pid=\d+\)"), ""),
    (re.compile(r"\bT\d+\b"), "T?"),
    (re.compile(r"thread T\d+"), "thread T?"),
    (re.compile(r"tid=\d+"), "tid=?"),
    (re.compile(r"size \d+"), "size ?"),
    (re.compile(r"of size \d+"), "of size ?"),
]


def tests_of(build_dir, labels):
    listing = subprocess.run(["ctest", "--show-only=json-v1", "-L", labels], cwd=build_dir, check=True,
                             capture_output=True, text=True).stdout
    tests = []
    for test in json.loads(listing)["tests"]:
        command = test.get("command")
        # Scripts are checks of the sources, not threaded binaries.
        if not command or os.path.basename(command[0]) in ("python3", "sh", "bash"):
            continue
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        tests.append({
            "name": test["name"],
            "command": command,
            "cwd": props.get("WORKING_DIRECTORY", build_dir),
            "timeout": float(props.get("TIMEOUT", 600)),
            "environment": props.get("ENVIRONMENT", []),
            "modifications": props.get("ENVIRONMENT_MODIFICATION", []),
        })
    return tests


def environment_of(test, sandbox, suffix):
    env = dict(os.environ)
    for name in ("home", "config", "data", "cache", "runtime"):
        os.makedirs(os.path.join(sandbox, name), exist_ok=True)
    os.chmod(os.path.join(sandbox, "runtime"), 0o700)
    env.update({
        "HOME": os.path.join(sandbox, "home"),
        "XDG_CONFIG_HOME": os.path.join(sandbox, "config"),
        "XDG_DATA_HOME": os.path.join(sandbox, "data"),
        "XDG_CACHE_HOME": os.path.join(sandbox, "cache"),
        "XDG_RUNTIME_DIR": os.path.join(sandbox, "runtime"),
        "TMPDIR": sandbox,
        "KV_SHM_SUFFIX": suffix,
        # A removal lock of the copy's own (builds with test hooks): copies never wait for each other's removals.
        "LV_TEST_LOCK_SUFFIX": suffix,
    })
    for item in test["environment"]:
        name, _, value = item.partition("=")
        env[name] = value
    for item in test["modifications"]:
        name, _, rest = item.partition("=")
        op, _, value = rest.partition(":")
        if op == "set":
            env[name] = value
        elif op in ("unset", "reset"):
            env.pop(name, None)
        elif op == "string_append":
            env[name] = env.get(name, "") + value
        elif op == "string_prepend":
            env[name] = value + env.get(name, "")
        else:
            raise SystemExit(f"stress: {test['name']}: environment modification {op} is not handled")
    return env


def reports_in(text):
    reports, current = [], None
    for line in text.splitlines():
        if current is None and REPORT.match(line):
            current = [line]
        elif current is not None:
            current.append(line)
            if line.startswith("SUMMARY: ThreadSanitizer"):
                reports.append("\n".join(current))
                current = None
    if current is not None:
        reports.append("\n".join(current))
    return reports


def failures_in(text):
    lines = text.splitlines()
    shown = []
    for i, line in enumerate(lines):
        if line.startswith(("FAIL!", "QFATAL", "XPASS")):
            shown.append(line)
            if i + 1 < len(lines) and lines[i + 1].strip().startswith("Loc:"):
                shown.append(lines[i + 1])
    return shown


def run_copies(test, copies, round_no, stamp):
    running = []
    for copy in range(copies):
        sandbox = tempfile.mkdtemp(prefix=f"lokvista-stress-{test['name']}-")
        log = open(os.path.join(sandbox, "output.log"), "w+b")
        env = environment_of(test, sandbox, f"stress{stamp}r{round_no}c{copy}")
        process = subprocess.Popen(test["command"], cwd=test["cwd"], env=env, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, start_new_session=True)
        running.append((copy, process, log, sandbox))
    deadline = time.monotonic() + test["timeout"]
    outcomes = []
    for copy, process, log, sandbox in running:
        timed_out = False
        try:
            process.wait(timeout=max(0.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            timed_out = True
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        log.seek(0)
        text = log.read().decode("utf-8", "replace")
        log.close()
        shutil.rmtree(sandbox, ignore_errors=True)
        outcomes.append((copy, process.returncode, timed_out, text))
    return outcomes


def main():
    build_dir, labels, copies, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    tests = tests_of(build_dir, labels)
    stamp = os.getpid()
    failed = 0
    started = 0
    unique_reports = {}
    for round_no in range(1, rounds + 1):
        for test in tests:
            begun = time.monotonic()
            outcomes = run_copies(test, copies, round_no, stamp)
            started += len(outcomes)
            bad = 0
            for copy, code, timed_out, text in outcomes:
                reports = reports_in(text)
                if code == 0 and not timed_out and not reports:
                    continue
                bad += 1
                failed += 1
                why = "ran out of time" if timed_out else f"exit {code}"
                print(f"FAILED {test['name']} round {round_no} copy {copy}: {why}, "
                      f"{len(reports)} ThreadSanitizer report(s)", flush=True)
                for line in failures_in(text)[:20]:
                    print(f"    {line}")
                for report in reports:
                    key = report
                    for pattern, replacement in NOISE:
                        key = pattern.sub(replacement, key)
                    entry = unique_reports.setdefault(key, {"text": report, "where": []})
                    entry["where"].append(f"{test['name']} r{round_no}c{copy}")
                if not reports and not failures_in(text):
                    for line in text.splitlines()[-15:]:
                        print(f"    {line}")
            leftovers = test_leftovers.left_behind(f"LV_TEST_LOCK_SUFFIX=stress{stamp}r{round_no}c*")
            if leftovers:
                failed += 1
                for pid, command in leftovers:
                    print(f"FAILED {test['name']} round {round_no}: left pid {pid} running: {command}", flush=True)
                test_leftovers.end(leftovers)
            print(f"round {round_no}: {test['name']} x{copies}: {copies - bad} passed, {bad} failed "
                  f"({time.monotonic() - begun:.0f} s)", flush=True)
    for entry in unique_reports.values():
        print(f"\nThreadSanitizer report, {len(entry['where'])} time(s): {', '.join(entry['where'][:8])}"
              f"{' ...' if len(entry['where']) > 8 else ''}")
        print(entry["text"])
    print(f"\ncopies: {started} started, {failed} failed; {len(unique_reports)} distinct ThreadSanitizer report(s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
