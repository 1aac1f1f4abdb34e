#!/usr/bin/env bash
# Removal of many selected files by this build against another build of the program (COMPARE_BUILD), taking
# turns so a change in the machine's load hits both alike: the deleter's loop to the trash and for good, and
# the delete worker's batch for good, each over FILES fresh files of 1 KiB; figures are medians of REPEAT
# rounds, with the ratio this build / the other. Both builds' bench_delete print the same rows.
#
#   COMPARE_BUILD=OTHER_BUILD bench/delete.sh
#
# Environment:
#   BUILD_DIR      release build folder (default build), bench/bench_delete built in it
#   COMPARE_BUILD  the other release build folder (required)
#   FILES          files per pass (default 20000)
#   REPEAT         rounds (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
FILES=${FILES:-20000}
REPEAT=${REPEAT:-5}
# shellcheck source=bench/common.sh
. bench/common.sh
if [ -z "${COMPARE_BUILD:-}" ]; then
    echo "delete.sh: COMPARE_BUILD names the build to compare with" >&2
    exit 2
fi
OURS="$BUILD_DIR/bench/bench_delete"
THEIRS="$COMPARE_BUILD/bench/bench_delete"
for program in "$OURS" "$THEIRS"; do
    [ -x "$program" ] || { echo "delete.sh: $program is not built" >&2; exit 2; }
done
WORK=$(mktemp -d -t lokvista-bench-delete.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

# One pass of a build: the seconds of each row it prints ("trash", "for good", "batch").
rows() {
    "$1" --files "$FILES" --big 1 --repeat 1 --dir "$WORK" | awk '
        $1 == "trash" { sub(/^\(/, "", $4); print "trash", $4 }
        $1 == "for" && $2 == "good" { sub(/^\(/, "", $5); print "forgood", $5 }
        $1 == "batch" { sub(/^\(/, "", $4); print "batch", $4 }'
}

for _ in $(seq "$REPEAT"); do
    rows "$OURS" | while read -r row seconds; do echo "$seconds" >>"$WORK/ours.$row"; done
    rows "$THEIRS" | while read -r row seconds; do echo "$seconds" >>"$WORK/theirs.$row"; done
done

echo "delete.sh: $FILES files of 1 KiB per pass, medians of $REPEAT rounds, load $(load)"
for row in trash forgood batch; do
    ours=$(median <"$WORK/ours.$row")
    theirs=$(median <"$WORK/theirs.$row")
    printf "%-9s this build %.3f s   other build %.3f s   this / other %s\n" "$row" "$ours" "$theirs" \
        "$(ratio "$ours" "$theirs")"
done
