#!/usr/bin/env bash
# What a picture's bytes cost a scan: eight 16 x 16 PNGs (four pairs of near copies), each padded with a valid
# private chunk of PAD_MB megabytes before its image data (sparse files: they take no disk), scanned by name
# with similar images on (bench_scan, Release). The same eight without the padding are the floor. A third set
# adds a small colour profile to the padded ones, which the reader drops before any decoder sees the file.
# Each set is scanned RUNS times (default 3), taking turns; medians of the peak resident memory:
#   plain: P MiB; padded: P MiB (goal: below 800), ratio R; padded with a profile: P MiB (goal: below 800)
# and whether each padded set gave the plain set's groups (it must).
#
# Environment: BUILD_DIR (default build), RUNS (default 3), PAD_MB (default 200).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-3}
PAD_MB=${PAD_MB:-200}
GOAL_MIB=800
# shellcheck source=bench/common.sh
. bench/common.sh

command -v python3 >/dev/null || { echo "padded_png.sh: python3 is missing (scripts/install-deps.sh)" >&2; exit 2; }
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" -j "${JOBS:-4}" --target bench_scan >/dev/null
SCAN="$PWD/$BUILD_DIR/bench/bench_scan"

WORK=$(mktemp -d -t lokvista-padded.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache" HOME="$WORK/home"
mkdir -p "$XDG_CONFIG_HOME/Quorix/Quorix Lokvista" "$HOME"
# Files of a few hundred bytes are scanned too.
printf '[Common]\nMinFileSize=0\n' >"$XDG_CONFIG_HOME/Quorix/Quorix Lokvista/preferences.cfg"

python3 - "$WORK" "$PAD_MB" <<'PY'
import os, struct, sys, zlib

work, pad = sys.argv[1], int(sys.argv[2]) * 1000 * 1000

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

def pixels(shape, shift):
    rows = []
    for y in range(16):
        row = bytearray([0])  # filter: none
        for x in range(16):
            value = {0: x * 16, 1: y * 16, 2: 255 if (x // 4 + y // 4) % 2 else 0, 3: (x + y) * 8}[shape]
            value = max(0, min(255, value + shift))
            row += bytes([value, 255 - value, (value * 3) % 256])
        rows.append(bytes(row))
    return zlib.compress(b"".join(rows), 9)

# A profile libpng would complain about: a name, method 0 and 132 bytes that are no ICC profile.
profile = chunk(b"iCCP", b"icc\0\0" + zlib.compress(b"p" * 132))
zero_crc = zlib.crc32(b"prVt")
block = bytes(1 << 20)
for _ in range(pad // len(block)):
    zero_crc = zlib.crc32(block, zero_crc)
zero_crc = zlib.crc32(bytes(pad % len(block)), zero_crc) & 0xffffffff

for folder, padded, with_profile in (("plain", False, False), ("padded", True, False), ("profile", True, True)):
    os.makedirs(os.path.join(work, folder))
    for shape in range(4):
        for copy, shift in (("a", 0), ("b", 3)):
            head = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 2, 0, 0, 0))
            if with_profile:
                head += profile
            tail = chunk(b"IDAT", pixels(shape, shift)) + chunk(b"IEND", b"")
            with open(os.path.join(work, folder, "shape%d%s.png" % (shape, copy)), "wb") as out:
                out.write(head)
                if padded:
                    # A valid private chunk of zeros, written as a hole.
                    out.write(struct.pack(">I", pad) + b"prVt")
                    out.seek(pad, os.SEEK_CUR)
                    out.write(struct.pack(">I", zero_crc))
                out.write(tail)
PY

# One scan of a set: its peak (KiB) appended to $WORK/SET.peak, its groups (paths relative to the set's
# folder, sorted) written to $WORK/SET.groups.
scan() {
    local set=$1
    "$SCAN" --method name --similar on --json "$WORK/$set.json" "$WORK/$set" >"$WORK/$set.out" 2>&1
    sed -n 's/^peak memory: \([0-9.]*\) MiB$/\1/p' "$WORK/$set.out" >>"$WORK/$set.peak"
    python3 - "$WORK/$set.json" "$WORK/$set/" >"$WORK/$set.groups" <<'PY'
import json, sys
groups = json.load(open(sys.argv[1]))["groups"]
print(sorted(sorted(e.split("_simlar")[0].replace(sys.argv[2], "") for e in g["entries"]) for g in groups))
PY
}
for _ in $(seq "$RUNS"); do
    for set in plain padded profile; do
        scan "$set"
    done
done

plain=$(median <"$WORK/plain.peak")
padded=$(median <"$WORK/padded.peak")
profile=$(median <"$WORK/profile.peak")
verdict() { awk -v p="$1" -v g="$GOAL_MIB" 'BEGIN { print (p < g ? "below" : "NOT below") }'; }
same() { cmp -s "$WORK/plain.groups" "$WORK/$1.groups" && echo "the same groups" || echo "OTHER GROUPS: $(cat "$WORK/$1.groups")"; }
echo "$(nproc) cores; load $(load); medians of $RUNS runs; 8 PNGs of 16 x 16, padded with $PAD_MB MB each"
echo "plain: $plain MiB peak; groups: $(cat "$WORK/plain.groups")"
echo "padded: $padded MiB peak ($(verdict "$padded") $GOAL_MIB), padded / plain $(ratio "$padded" "$plain"); $(same padded)"
echo "padded with a profile: $profile MiB peak ($(verdict "$profile") $GOAL_MIB), / plain $(ratio "$profile" "$plain"); $(same profile)"
