#!/usr/bin/env bash
# Draws the program's images with tools/resgen into the repository: scripts/draw-resources.sh [REGEX]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target lokvista_resgen
QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$BUILD_DIR/tools/lokvista_resgen" "$PWD" "$@"
