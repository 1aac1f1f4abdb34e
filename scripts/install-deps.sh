#!/usr/bin/env bash
# Installs every Debian package the whole system needs to build, test and benchmark.
# Cheap when all is present: dpkg is asked first, apt only when something is missing.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config git clang-format time
    qt6-base-dev qt6-base-private-dev qt6-base-dev-tools qt6-charts-dev qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools
    qt6-l10n-tools qt6-translations-l10n libgl-dev libxkbcommon-dev libqt6opengl6-dev
    libopencv-dev libopencv-contrib-dev
    libraw-dev libheif-dev libheif-examples
    libspdlog-dev libfmt-dev libxxhash-dev libjsoncpp-dev zlib1g-dev libzip-dev libssl-dev libglib2.0-dev
    xvfb xauth dbus fonts-noto-cjk fonts-dejavu-core libxcb1-dev
    jdupes rmlint fdupes
    locales python3 pci.ids
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
