#!/usr/bin/env bash
# What a whole-content scan holds, beside the peers that read one file at a time: peak resident memory (and time
# and CPU seconds) of the scan of the generated tree (hidden files included, as bench/peers.sh runs it) on all cores
# and on one (taskset -c 0), of jdupes -Q and fdupes on the same tree, and of the same scan of an empty folder (the
# libraries' share, which the scan's growth is measured from). Then the program opened offscreen on a project of that
# tree (bench_open: main()'s start-up, the project read, the results window loaded with its first group and totals)
# beside the program opened on a project of one group: the window's growth, set beside the scan's.
# The programs take turns, REPEAT rounds, so a change in the machine's load hits all alike; figures are medians:
#   scan peak / jdupes -Q peak                         (goal: at most 1.00)
#   scan peak on one core / scan peak on all cores     (goal: at most 1.00)
#   window growth / scan growth                        (goal: at most 1.50)
#   scan / COMPARE_BUILD's scan: time, CPU, peak       (goal: time and CPU at most 1.05)
#
#   bench/memory.sh [TREE]     TREE defaults to $TMPDIR/lokvista-bench-tree (made by gen_tree when missing)
#
# Environment:
#   BUILD_DIR      release build folder (default build)
#   REPEAT         rounds (default 5)
#   GEN_ARGS       options for gen_tree (default: the home-like tree of 200000 files of bench/common.sh)
#   ONE_CORE       the CPU the one-core runs are bound to (default 0)
#   COMPARE_BUILD  another release build folder whose scan (and bench_open, when it has one) takes its turn in the
#                  same rounds, on all cores and on one; its groups and selections must be the scan's
set -euo pipefail
cd "$(dirname "$0")/.."

TREE=${1:-${TMPDIR:-/tmp}/lokvista-bench-tree}
BUILD_DIR=${BUILD_DIR:-build}
REPEAT=${REPEAT:-5}
ONE_CORE=${ONE_CORE:-0}
# shellcheck source=bench/common.sh
. bench/common.sh
GEN_ARGS=${GEN_ARGS:-$DEFAULT_GEN_ARGS}

for tool in jdupes fdupes taskset python3; do
    command -v "$tool" >/dev/null || { echo "memory.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target gen_tree bench_scan bench_open >/dev/null
BENCH="$PWD/$BUILD_DIR/bench/bench_scan"
OPEN="$PWD/$BUILD_DIR/bench/bench_open"
COMPARE_BENCH=""
COMPARE_OPEN=""
if [ -n "${COMPARE_BUILD:-}" ]; then
    COMPARE_BENCH="$(cd "$COMPARE_BUILD" && pwd)/bench/bench_scan"
    [ -x "$COMPARE_BENCH" ] || { echo "memory.sh: no $COMPARE_BENCH" >&2; exit 2; }
    [ -x "$(dirname "$COMPARE_BENCH")/bench_open" ] && COMPARE_OPEN="$(dirname "$COMPARE_BENCH")/bench_open"
fi

WORK=$(mktemp -d -t lokvista-memory.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
# Private settings and data folders: the scan runs on the default preferences, and the program's logs and settings
# stay here.
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache" QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$WORK/empty" "$WORK/one"

ensure_tree
TREE=$(cd "$TREE" && pwd)
FILES=$(tree_files)

SCAN=(--method content --folders off --similar off --hidden on)
# The projects the program opens: the tree's, and one of a single group, both saved by this build's scan.
printf 'one' >"$WORK/one/a.txt"
printf 'one' >"$WORK/one/b.txt"
"$BENCH" "${SCAN[@]}" --save "$WORK/one.dupproj" "$WORK/one" >/dev/null
"$BENCH" "${SCAN[@]}" --json "$WORK/scan.json" --save "$WORK/tree.dupproj" "$TREE" >"$WORK/scan.txt"
WALKED=$(awk -F': ' '/^files walked:/ {print $2}' "$WORK/scan.txt")
if [ "$WALKED" != "$FILES" ]; then
    echo "memory.sh: the scan walked $WALKED files, the tree holds $FILES; no figures" >&2
    exit 1
fi
if [ -n "$COMPARE_BENCH" ]; then
    "$COMPARE_BENCH" "${SCAN[@]}" --json "$WORK/compared.json" "$TREE" >/dev/null
    # The same groups, and the same selection in each, as the build compared with.
    same_groups "$WORK/scan.json" "$WORK/compared.json" memory.sh || exit 1
fi
find "$TREE" -type f -print0 | xargs -0 cat >/dev/null # warm the cache

# once NAME COMMAND...: one timed run; wall seconds, peak KiB and user and system seconds appended to NAME.runs.
once() {
    local name=$1
    shift
    /usr/bin/time -f '%e %M %U %S' -o "$WORK/one.time" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" \
        || { echo "memory.sh: $name failed:" >&2; tail -3 "$WORK/$name.err" >&2; exit 1; }
    cat "$WORK/one.time" >>"$WORK/$name.runs"
}
column_median() { cut -d' ' -f"$2" "$WORK/$1.runs" | median; }
cpu_median() { awk '{ printf "%.2f\n", $3 + $4 }' "$WORK/$1.runs" | median; }

NAMES=(jdupes-Q fdupes scan scan-1)
[ -n "$COMPARE_BENCH" ] && NAMES+=(compared compared-1)
NAMES+=(empty open-tree open-one)
[ -n "$COMPARE_OPEN" ] && NAMES+=(compared-open-tree compared-open-one)
for _ in $(seq "$REPEAT"); do
    once jdupes-Q jdupes -r -q -Q "$TREE"
    once fdupes fdupes -r -q "$TREE"
    once scan "$BENCH" "${SCAN[@]}" "$TREE"
    once scan-1 taskset -c "$ONE_CORE" "$BENCH" "${SCAN[@]}" "$TREE"
    if [ -n "$COMPARE_BENCH" ]; then
        once compared "$COMPARE_BENCH" "${SCAN[@]}" "$TREE"
        once compared-1 taskset -c "$ONE_CORE" "$COMPARE_BENCH" "${SCAN[@]}" "$TREE"
    fi
    once empty "$BENCH" "${SCAN[@]}" "$WORK/empty"
    once open-tree "$OPEN" "$WORK/tree.dupproj"
    once open-one "$OPEN" "$WORK/one.dupproj"
    if [ -n "$COMPARE_OPEN" ]; then
        once compared-open-tree "$COMPARE_OPEN" "$WORK/tree.dupproj"
        once compared-open-one "$COMPARE_OPEN" "$WORK/one.dupproj"
    fi
done

mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
GROUP_COUNT=$(awk -F'[:,]' '/^groups:/ {gsub(" ", "", $2); print $2}' "$WORK/scan.txt")
echo "tree: $TREE, $FILES files, $GROUP_COUNT groups; $(nproc) cores; medians of $REPEAT rounds; load at the end $(load)"
printf '%-34s %9s %8s %9s\n' program seconds cpu-s "peak MiB"
for name in "${NAMES[@]}"; do
    case $name in
    jdupes-Q) label="jdupes -r -Q" ;;
    fdupes) label="fdupes -r" ;;
    scan) label="scan, all cores" ;;
    scan-1) label="scan, one core" ;;
    compared) label="COMPARE_BUILD's scan, all cores" ;;
    compared-1) label="COMPARE_BUILD's scan, one core" ;;
    empty) label="scan of an empty folder" ;;
    open-tree) label="program on the tree's project" ;;
    open-one) label="program on a one-group project" ;;
    compared-open-tree) label="COMPARE_BUILD's, tree's project" ;;
    compared-open-one) label="COMPARE_BUILD's, one-group project" ;;
    esac
    printf '%-34s %9.3f %8.2f %9s\n' "$label" "$(column_median "$name" 1)" "$(cpu_median "$name")" \
        "$(mib "$(column_median "$name" 2)")"
done

PEAK=$(column_median scan 2)
ONE=$(column_median scan-1 2)
EMPTY=$(column_median empty 2)
echo "scan peak $(mib "$PEAK") MiB / jdupes -Q $(mib "$(column_median jdupes-Q 2)") MiB: $(ratio "$PEAK" "$(column_median jdupes-Q 2)") (goal: at most 1.00); / fdupes $(mib "$(column_median fdupes 2)") MiB: $(ratio "$PEAK" "$(column_median fdupes 2)")"
echo "scan peak on one core $(mib "$ONE") MiB / on all cores: $(ratio "$ONE" "$PEAK") (goal: at most 1.00)"
SCAN_GROWTH=$((PEAK - EMPTY))
WINDOW_GROWTH=$(($(column_median open-tree 2) - $(column_median open-one 2)))
echo "window growth $(mib "$WINDOW_GROWTH") MiB (tree's project - one-group project) / scan growth $(mib "$SCAN_GROWTH") MiB (scan - empty folder's): $(ratio "$WINDOW_GROWTH" "$SCAN_GROWTH") (goal: at most 1.50)"
if [ -n "$COMPARE_BENCH" ]; then
    echo "scan / COMPARE_BUILD's, all cores: $(ratio "$(column_median scan 1)" "$(column_median compared 1)") in seconds, $(ratio "$(cpu_median scan)" "$(cpu_median compared)") in CPU seconds, $(ratio "$PEAK" "$(column_median compared 2)") in peak memory (goal: time and CPU at most 1.05)"
    echo "scan / COMPARE_BUILD's, one core: $(ratio "$(column_median scan-1 1)" "$(column_median compared-1 1)") in seconds, $(ratio "$(cpu_median scan-1)" "$(cpu_median compared-1)") in CPU seconds, $(ratio "$ONE" "$(column_median compared-1 2)") in peak memory"
fi
if [ -n "$COMPARE_OPEN" ]; then
    COMPARED_WINDOW=$(($(column_median compared-open-tree 2) - $(column_median compared-open-one 2)))
    echo "window growth / COMPARE_BUILD's $(mib "$COMPARED_WINDOW") MiB: $(ratio "$WINDOW_GROWTH" "$COMPARED_WINDOW")"
fi
