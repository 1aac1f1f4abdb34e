#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan, runs every test with ctest.
# SANITIZER=thread builds with ThreadSanitizer instead (in build-tsan); SANITIZER=none makes a plain Release
# build without the program's or the libraries' test hooks (in build-rel), as users get it. Extra arguments go
# to ctest, e.g. `SANITIZER=thread ./test.sh -L 'engine|platform'`.
# Tests get a private HOME and XDG folders, so the user's settings, trash and logs are never touched, and no
# message bus but one a test starts itself; a process a test left running is named and ended, and fails the run.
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
. scripts/test-env.sh
lv_test_sandbox "$SANDBOX"
lv_test_options "$PWD"
# Shared blocks of this run (/dev/shm is machine-wide) never meet those of the user or of another run.
export KV_SHM_SUFFIX=${KV_SHM_SUFFIX:-run$$}

cd "$BUILD_DIR"
# Every process the tests start carries the run's mark: none outlives the run unnoticed.
mark="LV_TEST_RUN=$SANDBOX"
status=0
env "$mark" ctest --output-on-failure -j "$JOBS" "$@" || status=$?
lv_test_leftovers "$mark" || status=1
exit $status
