#!/usr/bin/env bash
# Start-up: from spawn to the first drawn frame of the main window (the X server's first Expose of the
# 602 x 452 window), against a bare Qt program that shows an empty window of that size, run alone and with
# the shared libraries the program links preloaded (so the loader does the same work as for the program).
# The three take turns on an X server of this script's own, RUNS times (default 11); medians and two
# ratios:
#   main window / bare window with the same libraries: R   (the program's own start-up work; goal <= 1.5)
#   main window / bare window: R                            (what a user feels)
# Every run starts with the same private profile (made by the first), without a D-Bus session.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
RUNS=${RUNS:-11}
# shellcheck source=bench/common.sh
. bench/common.sh

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" -j "${JOBS:-4}" --target QuorixLokvista bare_window lv_xwatch >/dev/null
MAIN="$BUILD_DIR/lokvista_win/shell/app/QuorixLokvista"
BARE="$BUILD_DIR/bench/bare_window"
# The program's own list of libraries, less the loader, each as the program finds it: our own libraries
# are found through the program's run path, which the bare window does not have.
FOUND=$(ldd "$MAIN")
PRELOAD=$(readelf -d "$MAIN" | awk '/NEEDED/ { gsub(/[][]/, "", $5); if ($5 !~ /^ld-linux/) print $5 }' |
    while read -r name; do awk -v name="$name" '$1 == name && $2 == "=>" { print $3 }' <<<"$FOUND"; done | paste -sd:)
[ "$(echo "$PRELOAD" | tr ':' '\n' | grep -c .)" -eq "$(readelf -d "$MAIN" | grep NEEDED | grep -vc ld-linux)" ] ||
    { echo "startup.sh: a library of the program was not found: $PRELOAD" >&2; exit 1; }
XWATCH="$BUILD_DIR/tools/lv_xwatch"

WORK=$(mktemp -d -t lokvista-startup.XXXXXX)
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$WORK/display" 2>/dev/null &
XVFB=$!
trap 'kill $XVFB 2>/dev/null; rm -rf "$WORK"' EXIT
for _ in $(seq 100); do
    [ -s "$WORK/display" ] && break
    sleep 0.1
done
[ -s "$WORK/display" ] || { echo "startup.sh: Xvfb did not start" >&2; exit 1; }

for sub in home config data cache runtime; do mkdir -p "$WORK/$sub"; done
chmod 700 "$WORK/runtime"
export DISPLAY=":$(cat "$WORK/display")" QT_QPA_PLATFORM=xcb HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" \
    XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/runtime" \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent

# Each program is started through env, so all three pay the same small step.
expose() { "$XWATCH" --kill -- env "$@" 2>/dev/null | awk '$1 == "expose_ms" { print $2 }'; }
# The first start makes the profile; it is not counted.
expose "$MAIN" >/dev/null
main="" bare="" libs=""
for _ in $(seq "$RUNS"); do
    main+="$(expose "$MAIN") "
    bare+="$(expose "$BARE") "
    libs+="$(expose LD_PRELOAD="$PRELOAD" "$BARE") "
done
main_median=$(echo "$main" | tr ' ' '\n' | grep . | median)
bare_median=$(echo "$bare" | tr ' ' '\n' | grep . | median)
libs_median=$(echo "$libs" | tr ' ' '\n' | grep . | median)
echo "main window ms: $main"
echo "bare window ms: $bare"
echo "bare window with the same libraries ms: $libs"
echo "shared libraries loaded: main $(ldd "$MAIN" | wc -l), bare $(ldd "$BARE" | wc -l), bare with the libraries $(LD_PRELOAD=$PRELOAD ldd "$BARE" | wc -l)"
echo "medians ms: main window $main_median, bare window $bare_median, bare window with the same libraries $libs_median"
echo "main window / bare window with the same libraries: $(ratio "$main_median" "$libs_median")"
echo "main window / bare window: $(ratio "$main_median" "$bare_median")"
