#!/usr/bin/env python3
"""Every thread of the program, its benchmarks and its tests is a HandOverThread, whose only wait (join) tells
ThreadSanitizer that what the thread wrote is now the waiter's; QThread's own wait is hidden there, so a bare
wait on one does not compile. This check finds the ways around that: a class or object that is a plain QThread
(derived, declared, made with new or QThread::create), and a wait called on something named a thread. In the
program's own tree (lokvista_win) it also finds pool work that bypasses the pool helpers (pool:: in PoolTasks.h and
PoolFutures.h), which announce the hand-over of the work and of its result: a QtConcurrent call, and a runnable
given to a pool's start() directly. Only PoolTasks.h may make either: every job, PoolFutures.h's too, starts there.
Outside lokvista_win/core, where the hand-over types live (HandOver.h, HandOverThread.h), the ThreadSanitizer
annotations are not brought in by name (a using or a namespace alias of tsan), and hand-written tsan::acquire and
tsan::release calls stay few: past HAND_WRITTEN_LIMIT of them, each is a finding.

    thread_waits.py ROOT...      checks the trees (exit 1 on a finding)
    thread_waits.py --self-test  checks planted files first
"""
import os
import re
import sys
import tempfile

PLAIN_THREAD = [
    (re.compile(r":\s*public\s+QThread\b"), "a class derived from QThread"),
    (re.compile(r"\bnew\s+QThread\b"), "a QThread made with new"),
    (re.compile(r"\bQThread::create\s*\("), "a QThread made by QThread::create"),
    (re.compile(r"\b(?:unique_ptr|shared_ptr|QScopedPointer)\s*<\s*QThread\s*>"), "an owned QThread"),
    (re.compile(r"^\s*(?:static\s+)?QThread\s+\w+\s*[;({]"), "a QThread object"),
    (re.compile(r"\b\w*[Tt]hread\w*\s*(?:\.|->)\s*wait\s*\("), "a bare wait on a thread"),
]
PROGRAM_ONLY = [
    (re.compile(r"\bQtConcurrent::\w+\s*(?:<[^;]*>)?\s*\("), "a QtConcurrent call (pool:: announces its hand-overs)"),
    (re.compile(r"\b(?:windowWorkPool\(\)|globalInstance\(\)|\w*[Pp]ool\w*)\s*(?:->|\.)\s*(?:start|tryStart)\s*\("),
     "a pool's start given work directly (pool::Task::start announces it)"),
]
PROGRAM_TREE = "lokvista_win"
# Where the annotations and the types that carry them live; elsewhere in the program they are named in full.
ANNOTATIONS_HOME = "core"
TSAN_BY_NAME = re.compile(r"\busing\b[^;]*\btsan\b|\bnamespace\s+\w+\s*=\s*tsan\b")
HAND_WRITTEN = re.compile(r"\btsan::(?:acquire|release)\s*\(")
# The hand-overs no type of ours can carry (a result held in Qt's own future state, say), each with its reason.
HAND_WRITTEN_LIMIT = 12
# Where the pool helpers themselves call QtConcurrent and the pool.
POOL_HELPERS = ("PoolTasks.h",)
# The one place that may name QThread's own wait; and the local HTTP server, which the foundation library's tests
# share (they include nothing of the program): its owner's calls hand over through its own std::mutex instead.
ALLOWED = ("HandOverThread.h", "LocalHttpServer.cpp")
SOURCES = (".cpp", ".h")


def findings_in(root, hand_written_limit=HAND_WRITTEN_LIMIT):
    found = []
    hand_written = []
    for folder, _, names in sorted(os.walk(root)):
        for name in sorted(names):
            if not name.endswith(SOURCES) or name in ALLOWED:
                continue
            path = os.path.join(folder, name)
            parts = path.split(os.sep)
            patterns = PLAIN_THREAD
            if PROGRAM_TREE in parts and name not in POOL_HELPERS:
                patterns = PLAIN_THREAD + PROGRAM_ONLY
            outside_home = PROGRAM_TREE in parts and ANNOTATIONS_HOME not in parts
            with open(path, encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    code = line.split("//", 1)[0]
                    for pattern, what in patterns:
                        if pattern.search(code):
                            found.append(f"{path}:{number}: {what}: {line.strip()}")
                    if not outside_home:
                        continue
                    if TSAN_BY_NAME.search(code):
                        found.append(f"{path}:{number}: tsan named by a using or an alias: {line.strip()}")
                    hand_written += [f"{path}:{number}: {line.strip()}" for _ in HAND_WRITTEN.findall(code)]
    if len(hand_written) > hand_written_limit:
        found += [f"{line}: one of {len(hand_written)} hand-written tsan announcements outside {ANNOTATIONS_HOME}/ "
                  f"(at most {hand_written_limit}; a type in {ANNOTATIONS_HOME}/ can carry it)"
                  for line in hand_written]
    return found


def self_test():
    planted = {
        "derived.h": "class Stage : public QThread\n",
        "made.cpp": "auto *thread = new QThread(this);\n",
        "created.cpp": "std::unique_ptr<QThread> t(QThread::create([] {}));\n",
        "member.h": "    QThread worker;\n",
        "waited.cpp": "deletion->thread->wait();\n",
        "fine.cpp": "HandOverThread thread;\nthread.join();\nQThread::currentThread();\n"
                    "spy.wait(100);\n// QThread t; t.wait();\n",
    }
    # In the program's tree only: pool work past the helpers. The same lines in a test are fine.
    program = {
        "mapped.cpp": "auto f = QtConcurrent::mappedReduced<int>(windowWorkPool(), items, map, reduce);\n",
        "ran.cpp": "QFuture<int> f = QtConcurrent::run([] { return 1; });\n",
        "started.cpp": "windowWorkPool()->start(task, 0);\n",
        "tried.cpp": "QThreadPool::globalInstance()->tryStart(job);\n",
        "helped.cpp": "pool::Task::start(windowWorkPool(), task);\nauto f = pool::run(threads, work);\n"
                      "timer->start(20);\n#include <QtConcurrent/QtConcurrentRun>\n",
        # The helpers' own header may; the one built on it may not.
        "PoolTasks.h": "QtConcurrent::blockingMap(threads, sequence, wrapped);\n",
        "PoolFutures.h": "QtConcurrent::blockingMap(threads, sequence, wrapped);\n",
    }
    with tempfile.TemporaryDirectory() as root:
        for name, text in planted.items():
            with open(os.path.join(root, name), "w", encoding="utf-8") as planted_file:
                planted_file.write(text)
        os.makedirs(os.path.join(root, PROGRAM_TREE))
        for name, text in program.items():
            with open(os.path.join(root, PROGRAM_TREE, name), "w", encoding="utf-8") as planted_file:
                planted_file.write(text)
            with open(os.path.join(root, "test_" + name), "w", encoding="utf-8") as planted_file:
                planted_file.write(text)
        found = findings_in(root)
    flagged = {os.path.basename(line.split(":", 1)[0]) for line in found}
    expected = (set(planted) - {"fine.cpp"}) | (set(program) - {"helped.cpp", "PoolTasks.h"})
    if flagged != expected:
        print(f"thread_waits: the check flagged {sorted(flagged)}, not {sorted(expected)}")
        return False
    return self_test_annotations()


def self_test_annotations():
    # Outside core/ of the program: an alias is always a finding, hand-written calls only past the limit; core/ and
    # the tests may do either.
    named = "using ReadLocker = tsan::ReadLocker;\nnamespace t = tsan;\nusing namespace tsan;\n"
    calls = "tsan::acquire(key);\ntsan::release(key); // two\n// tsan::release(key);\n"
    files = {
        os.path.join(PROGRAM_TREE, "engine", "aliased.h"): named,
        os.path.join(PROGRAM_TREE, "engine", "calls.cpp"): calls,
        os.path.join(PROGRAM_TREE, "engine", "locked.cpp"): "tsan::ReadLocker locker(&lock);\n",
        os.path.join(PROGRAM_TREE, ANNOTATIONS_HOME, "home.h"): named + calls * 5,
        os.path.join("tests", "tst_x.cpp"): named + calls * 5,
    }
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as planted_file:
                planted_file.write(text)
        within = findings_in(root, hand_written_limit=2)
        past = findings_in(root, hand_written_limit=1)
    flagged = sorted(os.path.basename(line.split(":", 1)[0]) for line in within)
    if flagged != ["aliased.h"] * 3:
        print(f"thread_waits: within the limit the check flagged {flagged}, not aliased.h three times")
        return False
    flagged = sorted(os.path.basename(line.split(":", 1)[0]) for line in past)
    if flagged != ["aliased.h"] * 3 + ["calls.cpp"] * 2:
        print(f"thread_waits: past the limit the check flagged {flagged}, not aliased.h thrice and calls.cpp twice")
        return False
    return True


def main(args):
    if args and args[0] == "--self-test":
        if not self_test():
            return 1
        args = args[1:]
    found = [line for root in args for line in findings_in(root)]
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
