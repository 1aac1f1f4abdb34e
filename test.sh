#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan, runs every test with ctest.
# SANITIZER=thread builds with ThreadSanitizer instead (in build-tsan); SANITIZER=none makes a plain Release
# build without the program's or the libraries' test hooks (in build-rel), as users get it. Extra arguments go
# to ctest, e.g. `SANITIZER=thread ./test.sh -L 'engine|platform'`.
# Tests get a private HOME and XDG folders, so the user's settings, trash and logs are never touched.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

SANITIZER=${SANITIZER:-address}
BUILD_FLAGS=(-DCMAKE_BUILD_TYPE=Debug -DKV_TEST_HOOKS=ON -DLV_TEST_HOOKS=ON)
case "$SANITIZER" in
address)
    BUILD_DIR=${BUILD_DIR:-build-asan}
    SANITIZER_FLAGS=(-DLV_SANITIZE=ON -DLV_TSAN=OFF)
    ;;
thread)
    BUILD_DIR=${BUILD_DIR:-build-tsan}
    SANITIZER_FLAGS=(-DLV_SANITIZE=OFF -DLV_TSAN=ON)
    ;;
none)
    BUILD_DIR=${BUILD_DIR:-build-rel}
    SANITIZER_FLAGS=(-DLV_SANITIZE=OFF -DLV_TSAN=OFF)
    BUILD_FLAGS=(-DCMAKE_BUILD_TYPE=Release -DKV_TEST_HOOKS=OFF -DLV_TEST_HOOKS=OFF)
    ;;
*)
    echo "test.sh: SANITIZER is address, thread or none, not $SANITIZER" >&2
    exit 2
    ;;
esac
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD_DIR" -G Ninja "${BUILD_FLAGS[@]}" "${SANITIZER_FLAGS[@]}" >/dev/null
if [ "$SANITIZER" != address ]; then
    # Only the tests asked for (by the ctest arguments) are built: the rest of the tree would double
    # CI's build time for tests that run again only to check the sanitizer or the build type.
    # A test that runs a script (the libraries' export checks) has no target of its own.
    mapfile -t targets < <(cd "$BUILD_DIR" && comm -12 \
        <(ctest -N "$@" | sed -n 's/^ *Test *#[0-9]*: \(tst_[A-Za-z0-9_]*\)$/\1/p' | sort -u) \
        <(ninja -t targets all | sed -n 's/^\(tst_[A-Za-z0-9_]*\): .*/\1/p' | sort -u))
    cmake --build "$BUILD_DIR" -j "$JOBS" --target "${targets[@]}"
else
    cmake --build "$BUILD_DIR" -j "$JOBS"
fi

SANDBOX=$(mktemp -d -t lokvista-test.XXXXXX)
trap 'rm -rf "$SANDBOX"' EXIT
mkdir -p "$SANDBOX"/{home,config,data,cache,runtime}
chmod 700 "$SANDBOX/runtime"

export HOME="$SANDBOX/home"
export XDG_CONFIG_HOME="$SANDBOX/config"
export XDG_DATA_HOME="$SANDBOX/data"
export XDG_CACHE_HOME="$SANDBOX/cache"
export XDG_RUNTIME_DIR="$SANDBOX/runtime"
export TMPDIR="$SANDBOX"
export QT_QPA_PLATFORM=offscreen
# Shared blocks of this run (/dev/shm is machine-wide) never meet those of the user or of another run.
export KV_SHM_SUFFIX=${KV_SHM_SUFFIX:-run$$}
# A test function may take as long as ctest lets its test run (600 s, the tour 1800 s), not Qt's default of
# 300 s: a loaded two-core machine under a sanitizer gets there. A hang still gets Qt's stack dump first.
export QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-570000}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Debian's Qt is not built with ThreadSanitizer: its own internals are suppressed, never our code. A QProcess
# child may start a thread between fork and exec, which TSan would otherwise refuse.
export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$PWD/tests/tsan.supp:ignore_noninstrumented_modules=1:die_after_fork=0:second_deadlock_stack=1}

cd "$BUILD_DIR"
ctest --output-on-failure -j "$JOBS" "$@"
