# Sourced by test.sh and stress.sh: the environment every test runs in. lv_test_sandbox DIR makes DIR a
# private HOME with its XDG folders and temporary folder, so a test never touches the user's settings, trash
# or logs, nor another run's, and gives it a removal lock of its own (read by builds with test hooks only: in a
# build without them every removal of a test takes the computer's one lock, and a test that holds it skips); the
# sanitizers' options are the project's own, and no test reaches a message bus it did not start itself.
# lv_test_leftovers NAME=VALUE ends (and names) every process still running whose environment holds it: what the
# tests of a run started and left behind.
LV_TEST_SCRIPTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

lv_test_sandbox()
{
    local sandbox=$1
    mkdir -p "$sandbox"/{home,config,data,cache,runtime}
    chmod 700 "$sandbox/runtime"
    export HOME="$sandbox/home"
    export XDG_CONFIG_HOME="$sandbox/config"
    export XDG_DATA_HOME="$sandbox/data"
    export XDG_CACHE_HOME="$sandbox/cache"
    export XDG_RUNTIME_DIR="$sandbox/runtime"
    export TMPDIR="$sandbox"
    # Appended to the lock's name: one per sandbox folder, short enough for a socket's name.
    LV_TEST_LOCK_SUFFIX="sandbox-$(printf '%s' "$(cd "$sandbox" && pwd -P)" | cksum | cut -d' ' -f1)"
    export LV_TEST_LOCK_SUFFIX
}

lv_test_options()
{
    local source_dir=$1
    export QT_QPA_PLATFORM=offscreen
    # A test function may take as long as ctest lets its test run (600 s, the tour 1800 s), not Qt's default of
    # 300 s: a loaded two-core machine under a sanitizer gets there. A hang still gets Qt's stack dump first.
    export QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-570000}
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$source_dir/tests/lsan.supp:print_suppressions=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    # Debian's Qt is not built with ThreadSanitizer: its own internals are suppressed, never our code. A QProcess
    # child may start a thread between fork and exec, which TSan would otherwise refuse.
    export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$source_dir/tests/tsan.supp:ignore_noninstrumented_modules=1:die_after_fork=0:second_deadlock_stack=1}
    # Whatever the caller has: a desktop's session bus is not the tests' to talk to, and without an address
    # libdbus starts a bus itself (dbus-launch, forked from a threaded test, where the child may never reach its
    # exec and the test waits for ever). Nothing can listen below a file, so a connection to these fails at once.
    # The tests that need a bus get one of their own (dbus-run-session, tests/CMakeLists.txt), which sets its
    # address over this one.
    export DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null/lokvista-tests-have-no-session-bus
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/dev/null/lokvista-tests-have-no-system-bus
    # Qt's accessibility bridge would go straight to the desktop's accessibility bus.
    unset AT_SPI_BUS_ADDRESS
}

lv_test_leftovers()
{
    python3 "$LV_TEST_SCRIPTS/test_leftovers.py" "$1"
}
