#!/usr/bin/env bash
# Stop and GUI stalls through the main window: Stop pressed during the walk of the generated tree, during
# the whole-content hashing of two 4 GiB files and while the similar-image stage compares 2,000 generated
# photos of 640 x 480 ("stop <stage> <seconds>", median of RUNS, goal <= 1 s each, <= 0.1 s for the
# similar-image stage; "stopstall <stage> <milliseconds>", the longest GUI-thread stall of that scan, goal
# <= 100 for the similar-image stage), and the longest GUI-thread stall during a whole scan of the tree
# ("stall <milliseconds>", median of RUNS, goal <= 100).
#
#   bench/stop.sh [TREE]     TREE defaults to $TMPDIR/lokvista-bench-tree (made by gen_tree when missing)
#
# Environment: BUILD_DIR (release build folder, default build), RUNS (default 5), GEN_ARGS (gen_tree
# options, default 200000 files in 20000 folders), WORK (the large files and photos, kept between runs).
set -euo pipefail
cd "$(dirname "$0")/.."

TREE=${1:-${TMPDIR:-/tmp}/lokvista-bench-tree}
BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-5}
WORK=${WORK:-${TMPDIR:-/tmp}/lokvista-bench-stop}
# shellcheck source=bench/common.sh
. bench/common.sh
GEN_ARGS=${GEN_ARGS:-$DEFAULT_GEN_ARGS}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" -j "${JOBS:-4}" --target gen_tree bench_stop >/dev/null
ensure_tree
mkdir -p "$WORK"

# The scan's own log lines and decoder warnings go to a file beside the figures.
"$BUILD_DIR/bench/bench_stop" --tree "$TREE" --work "$WORK" --runs "$RUNS" 2>"$WORK/stderr.txt" | tee "$WORK/figures.txt"
grep '^bench_stop:' "$WORK/stderr.txt" || true
awk '$1 == "stop" && $2 == "similar" { print $1 " " $2 ": " ($3 <= 0.1 ? "within" : "over") " the goal of 0.1 s" }
     $1 == "stop" && $2 != "similar" { print $1 " " $2 ": " ($3 <= 1 ? "within" : "over") " the goal of 1 s" }
     $1 == "stopstall" && $2 == "similar" { print $1 " " $2 ": " ($3 <= 100 ? "within" : "over") " the goal of 100 ms" }
     $1 == "stall" { print "stall: " ($2 <= 100 ? "within" : "over") " the goal of 100 ms" }' "$WORK/figures.txt"
