#!/usr/bin/env python3
"""Every thread of the program, its benchmarks and its tests is a HandOverThread, whose only wait (join) tells
ThreadSanitizer that what the thread wrote is now the waiter's; QThread's own wait is hidden there, so a bare
wait on one does not compile. This check finds the ways around that: a class or object that is a plain QThread
(derived, declared, made with new or QThread::create), and a wait called on something named a thread. In the
program's own tree (lokvista_win) it also finds pool work that bypasses the pool helpers (pool:: in PoolTasks.h and
PoolFutures.h), which announce the hand-over of the work and of its result: a QtConcurrent call, and a runnable
given to a pool's start() directly. Only PoolTasks.h may make either: every job, PoolFutures.h's too, starts there.
The program locks with the standard primitives, which ThreadSanitizer sees, never with Qt's (QMutex, QReadWriteLock,
QWaitCondition, their lockers and kin), whose locking happens inside Debian's uninstrumented Qt. Outside
lokvista_win/core, where the hand-over types live (HandOver.h, HandOverThread.h, PoolTasks.h, PoolFutures.h), no
announcement is written by hand: no tsan:: call or type, no raw __tsan_ call or its header, and the annotations are
not brought in by name (a using or a namespace alias of tsan).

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
# Anywhere in the program's tree, core/ and the pool helpers included.
QT_LOCK = (re.compile(r"\bQ(?:Basic|Recursive)?Mutex(?:Locker)?\b|\bQReadWriteLock\b|\bQ(?:Read|Write)Locker\b"
                      r"|\bQWaitCondition\b|\bQSemaphore(?:Releaser)?\b"),
           "a Qt lock, which ThreadSanitizer cannot see (std::mutex, std::shared_mutex, std::condition_variable)")
PROGRAM_TREE = "lokvista_win"
# Where the annotations and the types that carry them live; elsewhere in the program they are written by none.
ANNOTATIONS_HOME = "core"
TSAN_BY_NAME = re.compile(r"\busing\b[^;]*\btsan\b|\bnamespace\s+\w+\s*=\s*tsan\b")
HAND_WRITTEN = re.compile(r"\btsan::\w+|\b__tsan_\w+|sanitizer/tsan_interface\.h")
# Where the pool helpers themselves call QtConcurrent and the pool.
POOL_HELPERS = ("PoolTasks.h",)
# The one place that may name QThread's own wait; and the local HTTP server, which the foundation library's tests
# share (they include nothing of the program): its owner's calls hand over through its own std::mutex instead.
ALLOWED = ("HandOverThread.h", "LocalHttpServer.cpp")
SOURCES = (".cpp", ".h")


def findings_in(root):
    found = []
    for folder, _, names in sorted(os.walk(root)):
        for name in sorted(names):
            if not name.endswith(SOURCES) or name in ALLOWED:
                continue
            path = os.path.join(folder, name)
            parts = path.split(os.sep)
            patterns = PLAIN_THREAD
            if PROGRAM_TREE in parts:
                patterns = PLAIN_THREAD + [QT_LOCK] + (PROGRAM_ONLY if name not in POOL_HELPERS else [])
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
                    elif HAND_WRITTEN.search(code):
                        found.append(f"{path}:{number}: a hand-written ThreadSanitizer announcement outside "
                                     f"{ANNOTATIONS_HOME}/ (a type of {ANNOTATIONS_HOME}/HandOver.h's table carries "
                                     f"it): {line.strip()}")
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
        # Qt's locks and their lockers; the standard ones are what the program locks with.
        "mutex.h": "#include <QMutex>\n",
        "mutex_member.h": "    mutable QMutex m_mutex;\n",
        "mutex_locked.cpp": "QMutexLocker locker(&mutex);\n",
        "recursive.cpp": "static QRecursiveMutex lock;\n",
        "read_write.h": "    QReadWriteLock lock { QReadWriteLock::NonRecursive };\n",
        "read_locked.cpp": "const QReadLocker locker(&lock);\n",
        "write_locked.cpp": "QWriteLocker locker(&lock);\n",
        "wait_condition.h": "    QWaitCondition wake;\n",
        "semaphore.cpp": "QSemaphore free(4);\n",
        "standard.cpp": "std::mutex mutex;\nconst std::shared_lock<std::shared_mutex> locker(lock);\n"
                        "std::condition_variable wake;\nlocker.unlock(); // was a QMutexLocker\n",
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
    expected = (set(planted) - {"fine.cpp"}) | (set(program) - {"helped.cpp", "standard.cpp", "PoolTasks.h"})
    if flagged != expected:
        print(f"thread_waits: the check flagged {sorted(flagged)}, not {sorted(expected)}")
        return False
    return self_test_annotations()


def self_test_annotations():
    # Outside core/ of the program every announcement written by hand is a finding, a single one too; core/ and the
    # tests may write them. Qt's locks are refused in core/ as well, and not in the tests.
    named = "using ReadLocker = tsan::ReadLocker;\nnamespace t = tsan;\nusing namespace tsan;\n"
    calls = "tsan::acquire(key);\n// tsan::release(key);\n"
    raw = "#include <sanitizer/tsan_interface.h>\n__tsan_release(key);\n"
    files = {
        os.path.join(PROGRAM_TREE, "engine", "aliased.h"): named,
        os.path.join(PROGRAM_TREE, "engine", "calls.cpp"): calls,
        os.path.join(PROGRAM_TREE, "engine", "locked.cpp"): "tsan::WriteLocker locker(&lock);\n",
        os.path.join(PROGRAM_TREE, "results", "raw.h"): raw,
        os.path.join(PROGRAM_TREE, ANNOTATIONS_HOME, "home.h"): named + calls + raw,
        os.path.join(PROGRAM_TREE, ANNOTATIONS_HOME, "tally.h"): "    mutable QMutex m_mutex;\n",
        os.path.join("tests", "tst_x.cpp"): named + calls + raw + "QMutex mutex;\n",
    }
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w", encoding="utf-8") as planted_file:
                planted_file.write(text)
        found = findings_in(root)
    flagged = sorted(os.path.basename(line.split(":", 1)[0]) for line in found)
    expected = sorted(["aliased.h"] * 3 + ["calls.cpp", "locked.cpp", "tally.h"] + ["raw.h"] * 2)
    if flagged != expected:
        print(f"thread_waits: the check flagged {flagged}, not {expected}")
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
