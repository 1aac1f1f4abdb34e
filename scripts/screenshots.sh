#!/usr/bin/env bash
# Renders every state of the program's tour into OUT_DIR as PNG files, under a virtual X server.
#   scripts/screenshots.sh OUT_DIR        (BUILD_DIR: the release build folder, default "build")
# Exits non-zero when a state fails.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 1 ]; then
    echo "usage: $0 OUT_DIR" >&2
    exit 2
fi
OUT=$(realpath -m "$1")
mkdir -p "$OUT"

./scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target lokvista_tour
TOUR="$BUILD_DIR/tests/lokvista_tour"

export QT_QPA_PLATFORM=xcb QT_HASH_SEED=0 LC_ALL=C.UTF-8 TZ=UTC
unset QT_SCALE_FACTOR

status=0
# The default screen, then one server per other screen size a state needs.
xvfb-run -a -s "-screen 0 1920x1080x24" "$TOUR" --out "$OUT" || status=1
xvfb-run -a -s "-screen 0 1920x1080x24" "$TOUR" --out "$OUT" --scale2 || status=1
for screen in $("$TOUR" --list | cut -f3 | sort -u | grep -v '^-$' || true); do
    xvfb-run -a -s "-screen 0 ${screen}x24" "$TOUR" --out "$OUT" --screen "$screen" || status=1
done
echo "screenshots in $OUT"
exit $status
