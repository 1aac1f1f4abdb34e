#!/usr/bin/env bash
# Whole-scan benchmark beside jdupes (also with -Q, hashes without the byte-for-byte check), fdupes and
# rmlint (Debian packages) on the same generated tree, warm cache, and beside its floor: a parallel walk
# that reads and hashes every byte (floor_walk --read, a lean process). The scan includes hidden files, as the
# peers read them, and must walk exactly the files the tree holds; its groups must equal the generator's
# record of the copies it made (empty files left out: they never form a group), which a peer need not match
# (jdupes keeps hard links apart, for one). The sampled mode is timed against the walk alone (bench_walk).
# The programs take turns, REPEAT rounds, so a change in the machine's load hits all alike; figures are
# medians. `taskset -c 0,1 bench/peers.sh` gives the two-core ones. Each program's CPU seconds (user and system)
# are taken too: the scan's against the floor's say what the scan costs beyond reading, whatever else the
# machine runs meanwhile.
#
#   bench/peers.sh [TREE]     TREE defaults to $TMPDIR/lokvista-bench-tree (made by gen_tree when missing)
#
# Last, the price of similar images where there is no picture: the default scan (similar images on) against
# the same scan with similar images off, on a tree of 20,000 files none of which has a picture suffix
# (goal: at most 1.10), medians of NOPIC_RUNS alternating runs. ONLY=no-pictures runs that line alone.
#
# Environment:
#   BUILD_DIR    release build folder (default build)
#   REPEAT       rounds (default 7)
#   GEN_ARGS     options for gen_tree (default: a home-like tree of 200000 files; $RANDOM_GEN_ARGS of
#                bench/common.sh is the random tree of earlier figures)
#   PEERS        peers to run (default "jdupes jdupes-Q fdupes rmlint")
#   NOPIC_RUNS   alternating runs of the no-picture line (default 7)
#   NOPIC_GEN_ARGS  options for gen_tree for that line's tree, beside TREE (default: 20000 files in 2000
#                folders, --pictures off)
#   COMPARE_BUILD  another release build folder (bench/bench_scan built in it) whose whole-content scan takes its
#                turn in the same rounds, so a change is measured against the build before it under the same load
#   BENCH_CONFIG_HOME  configuration folder whose "Quorix/Quorix Lokvista/preferences.cfg" the scan reads;
#                by default a fresh one, so the scan runs on the default preferences (hidden files aside)
set -euo pipefail
cd "$(dirname "$0")/.."

TREE=${1:-${TMPDIR:-/tmp}/lokvista-bench-tree}
BUILD_DIR=${BUILD_DIR:-build}
REPEAT=${REPEAT:-7}
# shellcheck source=bench/common.sh
. bench/common.sh
GEN_ARGS=${GEN_ARGS:-$DEFAULT_GEN_ARGS}
PEERS=${PEERS:-jdupes jdupes-Q fdupes rmlint}

NOPIC_RUNS=${NOPIC_RUNS:-7}
NOPIC_GEN_ARGS=${NOPIC_GEN_ARGS:---files 20000 --folders 2000 --min-size 100 --max-size 20480 --dup-share 0.1 --large 0 --seed 1 --pictures off}

# The default scan against the scan with similar images off, on a tree without pictures, taking turns.
no_picture_line() {
    local tree="$TREE-nopictures" runs="$WORK/nopic"
    (TREE=$tree GEN_ARGS=$NOPIC_GEN_ARGS BUILD_DIR=$BUILD_ABS ensure_tree)
    tree=$(cd "$tree" && pwd)
    : >"$runs.default"
    : >"$runs.off"
    "$BENCH" "$tree" >/dev/null # warm the cache
    # Wall time of the whole process to the microsecond: a tenth of a second's scan is close to time's
    # hundredths.
    local start
    since() { awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f\n", b - a }'; }
    for _ in $(seq "$NOPIC_RUNS"); do
        start=$EPOCHREALTIME
        "$BENCH" "$tree" >"$WORK/nopic.txt" 2>/dev/null
        since >>"$runs.default"
        start=$EPOCHREALTIME
        "$BENCH" --similar off "$tree" >/dev/null 2>&1
        since >>"$runs.off"
    done
    local on off
    on=$(median <"$runs.default")
    off=$(median <"$runs.off")
    echo "tree without pictures: $tree, $(grep '^files walked' "$WORK/nopic.txt" | cut -d' ' -f3) files; $(nproc) cores; load $(load); medians of $NOPIC_RUNS alternating runs"
    echo "default scan $on s / similar images off $off s: $(ratio "$on" "$off") (goal: at most 1.10)"
}

for tool in ${PEERS//jdupes-Q/jdupes} python3; do
    command -v "$tool" >/dev/null || { echo "peers.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target gen_tree bench_scan bench_walk floor_walk >/dev/null
BUILD_ABS=$(cd "$BUILD_DIR" && pwd)
BENCH="$PWD/$BUILD_DIR/bench/bench_scan"
COMPARE_BENCH=""
if [ -n "${COMPARE_BUILD:-}" ]; then
    COMPARE_BENCH="$(cd "$COMPARE_BUILD" && pwd)/bench/bench_scan"
    [ -x "$COMPARE_BENCH" ] || { echo "peers.sh: no $COMPARE_BENCH" >&2; exit 2; }
fi
WALK_BENCH="$PWD/$BUILD_DIR/bench/bench_walk"
FLOOR_BENCH="$PWD/$BUILD_DIR/bench/floor_walk"

WORK=$(mktemp -d -t lokvista-peers.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME=${BENCH_CONFIG_HOME:-$WORK/config}
mkdir -p "$XDG_CONFIG_HOME"
if [ "${ONLY:-}" = no-pictures ]; then
    no_picture_line
    exit 0
fi

ensure_tree
TREE=$(cd "$TREE" && pwd)


# Groups as sorted lines of sorted, tab-joined paths: from the peers' blank-line blocks or the scan's JSON.
canonical() {
    python3 - "$1" "$2" <<'PY'
import json, sys
kind, path = sys.argv[1], sys.argv[2]
groups = []
if kind == "json":
    groups = [g["entries"] for g in json.load(open(path))["groups"]]
elif kind == "manifest":
    by_content = {}
    for line in open(path, encoding="utf-8", errors="surrogateescape"):
        content, size, file = line.rstrip("\n").split("\t", 2)
        if int(size) > 0:
            by_content.setdefault(content, []).append(file)
    groups = list(by_content.values())
else:
    block = []
    for line in open(path, encoding="utf-8", errors="surrogateescape"):
        line = line.rstrip("\n")
        if line:
            block.append(line)
        elif block:
            groups.append(block)
            block = []
    if block:
        groups.append(block)
for line in sorted("\t".join(sorted(g)) for g in groups if len(g) > 1):
    print(line)
PY
}

# once NAME OUTPUT COMMAND...: one timed run, its wall time, peak resident memory (KiB) and user and system
# seconds appended to $WORK/NAME.runs.
once() {
    local name=$1 out=$2
    shift 2
    /usr/bin/time -f '%e %M %U %S' -o "$WORK/one.time" "$@" >"$out" 2>"$WORK/$name.err"
    cat "$WORK/one.time" >>"$WORK/$name.runs"
}
# The medians of NAME's runs: wall time in $WORK/NAME.time, peak memory in $WORK/NAME.rss, CPU seconds (user
# plus system, the median of their sums) in $WORK/NAME.cpu.
medians() {
    cut -d' ' -f1 "$WORK/$1.runs" | median >"$WORK/$1.time"
    cut -d' ' -f2 "$WORK/$1.runs" | median >"$WORK/$1.rss"
    awk '{ printf "%.2f\n", $3 + $4 }' "$WORK/$1.runs" | median >"$WORK/$1.cpu"
}

FILES=$(tree_files)
BYTES=$(du -sb "$TREE" | cut -f1)
find "$TREE" -type f -print0 | xargs -0 cat >/dev/null # warm the cache
echo "tree: $TREE, $FILES files, $((BYTES / 1048576)) MiB; $(nproc) cores; medians of $REPEAT rounds; load $(load)"
canonical manifest "$TREE.manifest" >"$WORK/record.groups"

SCAN=("$BENCH" --method content --folders off --similar off --hidden on)
cd "$WORK"
for _ in $(seq "$REPEAT"); do
    for peer in $PEERS; do
        case $peer in
        jdupes) once jdupes "$WORK/jdupes.out" jdupes -r -q "$TREE" ;;
        jdupes-Q) once jdupes-Q "$WORK/jdupes-Q.out" jdupes -r -q -Q "$TREE" ;;
        fdupes) once fdupes "$WORK/fdupes.out" fdupes -r -q "$TREE" ;;
        rmlint) once rmlint /dev/null rmlint "$TREE" -T df -o "fdupes:$WORK/rmlint.out" ;;
        *) echo "peers.sh: unknown peer $peer" >&2; exit 2 ;;
        esac
    done
    # Timed without the JSON dump (a benchmark artefact, not work of the scan); one more run writes it.
    once content "$WORK/content.txt" "${SCAN[@]}" "$TREE"
    if [ -n "$COMPARE_BENCH" ]; then
        once compared "$WORK/compared.txt" "$COMPARE_BENCH" "${SCAN[@]:1}" "$TREE"
    fi
    once floor /dev/null "$FLOOR_BENCH" "$TREE" --read
    # Sampled mode: the scan's own clock (start to end of the scan, no process start) against the walk alone.
    "$BENCH" --method sampled --folders off --similar off --hidden on "$TREE" >"$WORK/sampled.txt"
    awk '/^seconds:/ { gsub(",", ""); print $11 }' "$WORK/sampled.txt" >>"$WORK/sampled.runs"
    "$WALK_BENCH" "$TREE" --repeat 1 --hidden | awk '/median/ {print $3}' >>"$WORK/walk.runs"
done
COMPARED=""
[ -n "$COMPARE_BENCH" ] && COMPARED=compared
for name in $PEERS content $COMPARED floor; do
    medians "$name"
done
for peer in $PEERS; do
    canonical blocks "$WORK/$peer.out" >"$WORK/$peer.groups"
done
"${SCAN[@]}" --json "$WORK/content.json" "$TREE" >/dev/null
canonical json "$WORK/content.json" >"$WORK/content.groups"
if [ -n "$COMPARE_BENCH" ]; then
    "$COMPARE_BENCH" "${SCAN[@]:1}" --json "$WORK/compared.json" "$TREE" >/dev/null
    # The same groups, and the same selection in each, as the build compared with.
    same_groups "$WORK/content.json" "$WORK/compared.json" peers.sh || exit 1
fi
median <"$WORK/sampled.runs" >"$WORK/sampled.time"
median <"$WORK/walk.runs" >"$WORK/walk.time"

# Equal work first: a ratio against peers that read other files says nothing.
WALKED=$(awk -F': ' '/^files walked:/ {print $2}' "$WORK/content.txt")
SAMPLED_WALKED=$(awk -F': ' '/^files walked:/ {print $2}' "$WORK/sampled.txt")
if [ "$WALKED" != "$FILES" ] || [ "$SAMPLED_WALKED" != "$FILES" ]; then
    echo "peers.sh: the scan walked $WALKED files (sampled: $SAMPLED_WALKED), the tree holds $FILES; no ratio" >&2
    exit 1
fi
if ! cmp -s "$WORK/content.groups" "$WORK/record.groups"; then
    echo "peers.sh: the whole-content groups differ from the generator's record:" >&2
    diff "$WORK/record.groups" "$WORK/content.groups" | head -5 >&2
    exit 1
fi

CONTENT=$(cat "$WORK/content.time")
FASTEST=""
printf '%-22s %9s %8s %8s  %s\n' program seconds cpu-s groups "same groups as the generator's record"
for peer in $PEERS; do
    t=$(cat "$WORK/$peer.time")
    same=no
    cmp -s "$WORK/$peer.groups" "$WORK/record.groups" && same=yes
    printf '%-22s %9.3f %8.2f %8d  %s\n' "$peer" "$t" "$(cat "$WORK/$peer.cpu")" "$(wc -l <"$WORK/$peer.groups")" "$same"
    if [ -z "$FASTEST" ] || awk -v a="$t" -v b="$FASTEST" 'BEGIN { exit !(a < b) }'; then
        FASTEST=$t
        FASTEST_NAME=$peer
    fi
done
printf '%-22s %9.3f %8.2f %8d  %s\n' "scan, whole content" "$CONTENT" "$(cat "$WORK/content.cpu")" \
    "$(wc -l <"$WORK/content.groups")" yes
if [ -n "$COMPARE_BENCH" ]; then
    printf '%-22s %9.3f %8.2f %8s  %s\n' "COMPARE_BUILD's scan" "$(cat "$WORK/compared.time")" \
        "$(cat "$WORK/compared.cpu")" "" "same groups and selections as the scan"
fi
printf '%-22s %9.3f %8.2f\n' "read floor" "$(cat "$WORK/floor.time")" "$(cat "$WORK/floor.cpu")"
echo "files: $FILES in the tree, $WALKED walked by the scan; load at the end $(load)"
grep -E '^(seconds|peak)' "$WORK/content.txt" | sed 's/^/  last run: /'
echo "whole content / fastest peer ($FASTEST_NAME): $(ratio "$CONTENT" "$FASTEST") (goal: at most 0.50)"
if [ -f "$WORK/jdupes-Q.time" ]; then
    echo "whole content / jdupes -Q: $(ratio "$CONTENT" "$(cat "$WORK/jdupes-Q.time")") (goal: at most 0.50)"
fi
# Memory against jdupes as run (-Q changes what it reads, not what it keeps).
for name in jdupes jdupes-Q; do
    if [ -f "$WORK/$name.rss" ]; then
        echo "whole content peak memory $(($(cat "$WORK/content.rss") / 1024)) MiB / $name $(($(cat "$WORK/$name.rss") / 1024)) MiB: $(ratio "$(cat "$WORK/content.rss")" "$(cat "$WORK/$name.rss")") (goal: at most 2.00)"
        break
    fi
done
FLOOR=$(cat "$WORK/floor.time")
echo "whole content / read floor ($FLOOR s): $(ratio "$CONTENT" "$FLOOR") (goal: at most 2.00)"
echo "whole content CPU $(cat "$WORK/content.cpu") s / read floor's $(cat "$WORK/floor.cpu") s: $(ratio "$(cat "$WORK/content.cpu")" "$(cat "$WORK/floor.cpu")") (goal: at most 1.50)"
if [ -n "$COMPARE_BENCH" ]; then
    echo "whole content / COMPARE_BUILD's: $(ratio "$CONTENT" "$(cat "$WORK/compared.time")") in seconds, $(ratio "$(cat "$WORK/content.cpu")" "$(cat "$WORK/compared.cpu")") in CPU seconds, $(ratio "$(cat "$WORK/content.rss")" "$(cat "$WORK/compared.rss")") in peak memory"
fi
SAMPLED=$(cat "$WORK/sampled.time")
WALK=$(cat "$WORK/walk.time")
echo "sampled scan $SAMPLED s / walk alone $WALK s: $(ratio "$SAMPLED" "$WALK") (goal: at most 1.30)"
grep -E '^seconds' "$WORK/sampled.txt" | sed 's/^/  last sampled run: /'
no_picture_line
