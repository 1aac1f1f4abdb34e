#!/usr/bin/env bash
# Walk benchmark: the scan's file walk against the plainest parallel walk (floor_walk: readdir and
# fstatat on as many threads, nothing else; the goal is at most 1.5 x) and a single-threaded `find`, on the
# same generated tree, warm cache, on all cores and on two (taskset -c 0,1). The walk includes hidden files,
# as the floor and find read them, and must find every file the tree holds, or no ratio is printed.
# Figures are medians of REPEAT runs taken in turns.
#
#   bench/walk.sh [TREE]     TREE defaults to $TMPDIR/lokvista-bench-tree (made by gen_tree when missing)
#
# Environment: BUILD_DIR (release build folder, default build), REPEAT (default 5),
# GEN_ARGS (options for gen_tree, default: 200000 files in 20000 folders, see gen_tree --help).
set -euo pipefail
cd "$(dirname "$0")/.."

TREE=${1:-${TMPDIR:-/tmp}/lokvista-bench-tree}
BUILD_DIR=${BUILD_DIR:-build}
REPEAT=${REPEAT:-7}
# shellcheck source=bench/common.sh
. bench/common.sh
GEN_ARGS=${GEN_ARGS:-$DEFAULT_GEN_ARGS}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target gen_tree bench_walk floor_walk >/dev/null

ensure_tree

# find and the walk take turns, so a change in the machine's load hits both alike.
compare() { # $1: label; the rest: a command prefix such as "taskset -c 0,1"
    local label=$1 finds="" walks="" floors="" filings="" line="" output="" walked=""
    shift
    for _ in $(seq "$REPEAT"); do
        finds+="$( { /usr/bin/time -f '%e' "$@" find "$TREE" -type f -printf '%s\n' >/dev/null; } 2>&1) "
        floors+="$("$@" "$BUILD_DIR/bench/floor_walk" "$TREE" --repeat 1 | tail -1 | awk '{print $3}') "
        output=$("$@" "$BUILD_DIR/bench/bench_walk" "$TREE" --repeat 1 --hidden)
        line=$(echo "$output" | tail -1)
        walks+="$(echo "$line" | awk '{print $3}') "
        walked=$(echo "$output" | awk '/^run / {print $3}')
        filings+="$(echo "$output" | sed -n 's/.*filing by size: \([0-9.]*\) s.*/\1/p') "
        if [ "$walked" != "$FILES" ]; then
            echo "walk.sh: the walk found $walked files, the tree holds $FILES; no ratio" >&2
            exit 1
        fi
    done
    local find_median floor_median walk_median
    find_median=$(echo "$finds" | tr ' ' '\n' | grep . | median)
    floor_median=$(echo "$floors" | tr ' ' '\n' | grep . | median)
    walk_median=$(echo "$walks" | tr ' ' '\n' | grep . | median)
    echo "$label: find $finds| floor $floors| walk $walks"
    echo "$label: $(echo "$line" | sed 's/.*files\/s, //')"
    printf '%s: find median %.3f s, floor walk median %.3f s, walk median %.3f s (filing by size on the receiving thread %.3f s)\n' \
        "$label" "$find_median" "$floor_median" "$walk_median" "$(echo "$filings" | tr ' ' '\n' | grep . | median)"
    printf '%s: walk/floor %s (goal: at most 1.50), walk/find %s; load %s\n' "$label" \
        "$(ratio "$walk_median" "$floor_median")" "$(ratio "$walk_median" "$find_median")" "$(load)"
}

find "$TREE" -type f -printf '%s\n' >/dev/null # warm the cache
FILES=$(tree_files)
echo "tree: $TREE, $FILES files, $(find "$TREE" -mindepth 1 -type d | wc -l) folders; $(nproc) cores; load $(load)"
compare "all cores"
compare "two cores" taskset -c 0,1
