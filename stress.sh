#!/usr/bin/env bash
# The thread stress run, for any change that touches threads, before it lands: the ThreadSanitizer build of
# test.sh (build-tsan), then
#   (a) the core, engine, imaging and platform tests three times over, with twice as many ctest jobs as cores;
#   (b) every test binary of the engine, imaging and platform labels started twice as many times at once as there
#       are cores (at least 6), each copy in a sandbox of its own, three rounds;
# while no core is ever idle: a loop of the lowest priority on each (BUSY=0 leaves them out) takes what the tests
# leave, so a thread that wakes finds its core taken, as on a machine doing other work. A race ThreadSanitizer can see
# shows only when threads meet in the wrong order, which a quiet machine seldom makes. It prints each failing test
# and each ThreadSanitizer report, and each process a test left running (ended), and exits non-zero on any. `taskset -c 0,1 ./stress.sh` is a two-core machine.
# ROUNDS, COPIES and LABELS change (a)'s and (b)'s rounds, (b)'s copies and (b)'s labels.
set -euo pipefail
cd "$(dirname "$0")"

CORES=$(nproc)
JOBS=$((2 * CORES))
COPIES=${COPIES:-$((JOBS > 6 ? JOBS : 6))}
ROUNDS=${ROUNDS:-3}
LABELS=${LABELS:-engine|imaging|platform}
BUILD_DIR=build-tsan

# The build of `SANITIZER=thread ./test.sh` for the set, without running it (-N only lists).
SANITIZER=thread JOBS=$CORES ./test.sh -L 'core|engine|imaging|platform' -N >/dev/null

SANDBOX=$(mktemp -d -t lokvista-stress.XXXXXX)
busy=()
cleanup()
{
    [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null || true
    rm -rf "$SANDBOX"
}
trap cleanup EXIT
if [ "${BUSY:-1}" != 0 ]; then
    for _ in $(seq "$CORES"); do
        nice -n 19 sh -c 'while :; do :; done' &
        busy+=($!)
    done
fi

. scripts/test-env.sh
lv_test_options "$PWD"
echo "stress: $CORES cores, ctest -j $JOBS, $COPIES copies at once, $ROUNDS rounds, busy loops: ${#busy[@]}"

failed=0
for round in $(seq "$ROUNDS"); do
    log="$SANDBOX/ctest-$round.log"
    mark="LV_TEST_RUN=$SANDBOX/round-$round"
    (
        lv_test_sandbox "$SANDBOX/round-$round"
        export KV_SHM_SUFFIX="stress$$r$round"
        cd "$BUILD_DIR"
        env "$mark" ctest --output-on-failure -j "$JOBS" -L 'core|engine|imaging|platform' >"$log" 2>&1
    ) || true
    lv_test_leftovers "$mark" || failed=1
    summary=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no summary: ctest did not end")
    echo "ctest round $round: $summary"
    if ! grep -qE '^100% tests passed' "$log"; then
        failed=1
        sed -n '/^The following tests FAILED:/,$p' "$log" | grep -E '^\s+[0-9]+ - ' || true
    fi
    if grep -q '^WARNING: ThreadSanitizer' "$log"; then
        failed=1
        sed -n '/^WARNING: ThreadSanitizer/,/^SUMMARY: ThreadSanitizer/p' "$log"
    fi
done

python3 scripts/stress_copies.py "$PWD/$BUILD_DIR" "$LABELS" "$COPIES" "$ROUNDS" || failed=1

if [ "$failed" != 0 ]; then
    echo "stress: FAILED"
    exit 1
fi
echo "stress: passed"
