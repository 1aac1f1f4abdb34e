#!/usr/bin/env bash
# Installs a build (build-rel by default, as `SANITIZER=none ./test.sh` leaves it) into a temporary prefix,
# moves the prefix elsewhere, and starts the installed program there once, on an empty profile, with nothing of
# the build tree on its library path: it must draw its window and exit 0 when asked to quit. The program has no
# quit option of its own, so it is asked as a user asks it: its window is closed as a window manager closes it
# (lv_xwatch --close, on a virtual X server).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build-rel}

fail()
{
    echo "check-install: $*" >&2
    exit 1
}

cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}" --target QuorixLokvista lv_xwatch
WORK=$(realpath "$(mktemp -d -t lokvista-install.XXXXXX)")
trap 'rm -rf "$WORK"' EXIT
cmake --install "$BUILD_DIR" --prefix "$WORK/installed" >/dev/null
# Wherever the prefix is: the program finds its libraries relative to itself.
mkdir "$WORK/moved"
mv "$WORK/installed" "$WORK/moved/prefix"
PREFIX=$WORK/moved/prefix
PROGRAM=$PREFIX/bin/QuorixLokvista
MODULE=$PREFIX/bin/liblokvista_imaging.so
[ -x "$PROGRAM" ] || fail "no program at $PROGRAM"
[ -f "$MODULE" ] || fail "no picture module beside the program"
libdir=$(dirname "$(find "$PREFIX" -name 'libKvBaseService.so.1' -print -quit)")
for link in libKvFoundation2.so.2 libKvBaseService.so.1; do
    [ -L "$libdir/$link" ] || fail "$link is not a version link in $libdir"
    [ -f "$libdir/$link" ] || fail "$link leads nowhere"
done

unset LD_LIBRARY_PATH LD_PRELOAD
BUILD_TREE=$(cd "$BUILD_DIR" && pwd)
for file in "$PROGRAM" "$MODULE" "$libdir/libKvBaseService.so.1"; do
    if readelf -d "$file" | grep -E 'R(UN)?PATH' | grep -qF "$BUILD_TREE"; then
        fail "$file still has a run path into the build tree"
    fi
    ! ldd "$file" | grep -q 'not found' || fail "$file misses libraries: $(ldd "$file" | grep 'not found')"
done
for lib in libKvFoundation2.so.2 libKvBaseService.so.1; do
    found=$(ldd "$PROGRAM" | awk -v lib="$lib" '$1 == lib { print $3 }')
    if [ -z "$found" ] || [ "$(realpath "$found")" != "$(realpath "$libdir/$lib")" ]; then
        fail "the program does not take $lib from $libdir: ${found:-not linked}"
    fi
done

# An empty profile of its own, no session bus: the user's settings, logs and bus are never touched.
for sub in home config data cache runtime; do
    mkdir -p "$WORK/profile/$sub"
done
chmod 700 "$WORK/profile/runtime"
output=$(env HOME="$WORK/profile/home" XDG_CONFIG_HOME="$WORK/profile/config" XDG_DATA_HOME="$WORK/profile/data" \
    XDG_CACHE_HOME="$WORK/profile/cache" XDG_RUNTIME_DIR="$WORK/profile/runtime" \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/lokvista-bus DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/lokvista-bus \
    QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1366x768x24" "$BUILD_DIR/tools/lv_xwatch" --timeout 120 --close -- "$PROGRAM") ||
    fail "the installed program did not draw its window: ${output:-no output}"
[ "$(tail -n 1 <<<"$output")" = "exit 0" ] || fail "the installed program did not exit 0 when closed: $output"
echo "check-install: the program installed in a moved prefix ran and exited 0 ($(head -n 1 <<<"$output"))"
