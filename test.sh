#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan, runs every test with ctest.
# Tests get a private HOME and XDG folders, so the user's settings, trash and logs are never touched.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build-asan}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLV_SANITIZE=ON -DKV_TEST_HOOKS=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"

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
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

cd "$BUILD_DIR"
ctest --output-on-failure -j "$JOBS" "$@"
