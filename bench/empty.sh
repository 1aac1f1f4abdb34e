#!/usr/bin/env bash
# Fixed costs of a scan: the whole-content scan of an empty folder (bench_scan, through the scan controller
# as the program runs it) against a program that links the same Qt modules and does nothing (floor_qt).
# The two take turns, RUNS times (default 11); medians of the wall time and of the peak resident memory,
# and their ratios:
#   empty-folder scan / floor: time R (goal <= 3), peak memory R (goal <= 2)
#   default empty-folder scan / floor: time R, peak memory R (goal <= 2)
# The default scan runs on the default preferences, similar images on: a folder without a picture must
# not pay for the picture module.
# `taskset -c 0,1 bench/empty.sh` gives the two-core figures.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-11}
# shellcheck source=bench/common.sh
. bench/common.sh

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" -j "${JOBS:-4}" --target bench_scan floor_qt >/dev/null
SCAN="$PWD/$BUILD_DIR/bench/bench_scan"
FLOOR="$PWD/$BUILD_DIR/bench/floor_qt"

WORK=$(mktemp -d -t lokvista-empty.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/empty" "$WORK/config" "$WORK/data" "$WORK/cache"
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache" QT_QPA_PLATFORM=offscreen

# measure NAME COMMAND...: one run; its seconds and peak KiB appended to $WORK/NAME.
measure() {
    local name=$1
    shift
    /usr/bin/time -f '%e %M' -o "$WORK/one" "$@" >/dev/null 2>&1
    cat "$WORK/one" >>"$WORK/$name"
}
# The first runs warm the page cache; they are not counted.
measure warm "$SCAN" --method content --folders off --similar off "$WORK/empty"
measure warm "$FLOOR"
measure warm "$SCAN" "$WORK/empty"
for _ in $(seq "$RUNS"); do
    measure scan "$SCAN" --method content --folders off --similar off "$WORK/empty"
    measure floor "$FLOOR"
    measure default "$SCAN" "$WORK/empty"
done
scan_s=$(cut -d' ' -f1 "$WORK/scan" | median)
floor_s=$(cut -d' ' -f1 "$WORK/floor" | median)
scan_kib=$(cut -d' ' -f2 "$WORK/scan" | median)
floor_kib=$(cut -d' ' -f2 "$WORK/floor" | median)
default_s=$(cut -d' ' -f1 "$WORK/default" | median)
default_kib=$(cut -d' ' -f2 "$WORK/default" | median)
echo "$(nproc) cores; load $(load); medians of $RUNS runs"
echo "empty-folder scan: $scan_s s, $((scan_kib / 1024)) MiB peak; shared libraries $(ldd "$SCAN" | wc -l)"
echo "floor (same Qt modules, no work): $floor_s s, $((floor_kib / 1024)) MiB peak; shared libraries $(ldd "$FLOOR" | wc -l)"
echo "empty-folder scan / floor: time $(ratio "$scan_s" "$floor_s") (goal: at most 3.00), peak memory $(ratio "$scan_kib" "$floor_kib") (goal: at most 2.00)"
echo "default empty-folder scan: $default_s s, $((default_kib / 1024)) MiB peak"
echo "default empty-folder scan / floor: time $(ratio "$default_s" "$floor_s"), peak memory $(ratio "$default_kib" "$floor_kib") (goal: at most 2.00)"
