#!/usr/bin/env bash
# Idle CPU of every page: each page of the main window, each tab of the settings window and the results
# window is shown and left alone; the figure is the process's CPU ticks over SECONDS (default 10) and the
# share of one core they make (goal <= 0.5 % on every page), beside a bare window measured in the same run.
# "scan page, scanning" is for reference only: its picture turns while a scan runs.
#
#   bench/idle.sh [--only NAME]
#
# Environment: BUILD_DIR (release build folder, default build), SECONDS_PER_PAGE (default 10). Runs under
# its own Xvfb when xvfb-run is there (a real X server, as the user has), offscreen otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
SECONDS_PER_PAGE=${SECONDS_PER_PAGE:-10}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" -j "${JOBS:-4}" --target bench_idle >/dev/null

if command -v xvfb-run >/dev/null; then
    out=$(env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1920x1080x24" \
        "$BUILD_DIR/bench/bench_idle" --seconds "$SECONDS_PER_PAGE" "$@" 2>/dev/null)
else
    out=$(QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bench/bench_idle" --seconds "$SECONDS_PER_PAGE" "$@" 2>/dev/null)
fi
echo "$out"
echo "$out" | awk '/of a core$/ {
        name = substr($0, 1, 32); sub(/ +$/, "", name)
        if (name !~ /^floor|scanning$/ && $(NF - 4) + 0 > 0.5) over = over "\n  " name
    }
    END { print (over == "" ? "every idle page within the goal of 0.5 % of a core" : "over the goal of 0.5 %:" over) }'
