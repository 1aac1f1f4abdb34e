# Shared by the benchmark scripts: the generated tree and the small figures helpers.
# Needs TREE, GEN_ARGS and BUILD_DIR set, and gen_tree built in BUILD_DIR.

# A tree shaped like a home (dot-folders, empty files, hard links, many files of equal size): what users scan.
DEFAULT_GEN_ARGS="--home --files 200000 --folders 8784 --min-size 100 --max-size 20480 --dup-share 0.1 --large 4 --seed 1"
# The random tree of the earlier figures: GEN_ARGS="$RANDOM_GEN_ARGS" bench/peers.sh OTHER_TREE
# shellcheck disable=SC2034
RANDOM_GEN_ARGS="--files 200000 --folders 20000 --min-size 100 --max-size 20480 --dup-share 0.1 --large 4 --seed 1"

# The tree is made again only when the options changed; the stamp beside it says what it holds, and
# $TREE.manifest the generator's record of every file and the content it holds.
ensure_tree() {
    local stamp="$TREE.stamp"
    if [ ! -d "$TREE" ] || [ ! -f "$TREE.manifest" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$GEN_ARGS" ]; then
        if [ -d "$TREE" ]; then
            if [ ! -f "$stamp" ]; then
                echo "$(basename "$0"): $TREE exists but was not made by gen_tree; give another folder" >&2
                exit 2
            fi
            rm -rf "$TREE"
        fi
        # shellcheck disable=SC2086
        "$BUILD_DIR/bench/gen_tree" --root "$TREE" --manifest "$TREE.manifest" $GEN_ARGS
        echo "$GEN_ARGS" >"$stamp"
    fi
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The machine's load, printed beside figures taken on a shared machine.
load() { cut -d' ' -f1-3 /proc/loadavg; }

# The regular files under $TREE, hidden ones and empty ones included: what the peers are told to read.
tree_files() { find "$TREE" -type f | wc -l; }

# same_groups OURS THEIRS SCRIPT: the groups of two --json files of bench_scan are the same, each with the same
# selection; else SCRIPT says how many differ, with one of them, and it fails.
same_groups() {
    python3 - "$1" "$2" "$3" <<'PY'
import json, sys
def load(path):
    return {tuple(sorted(g["entries"])): sorted(g["selected"]) for g in json.load(open(path))["groups"]}
ours, theirs = load(sys.argv[1]), load(sys.argv[2])
if ours != theirs:
    differ = [g for g in set(ours) | set(theirs) if ours.get(g) != theirs.get(g)]
    print(f"{sys.argv[3]}: {len(differ)} groups or selections differ from COMPARE_BUILD's, e.g. {differ[0]}", file=sys.stderr)
    sys.exit(1)
PY
}
