#!/bin/bash
# Shared by play.sh and test.sh: installs the Debian packages that are
# missing, then configures and builds in Release. Does nothing that is
# already done.
set -euo pipefail

KIVUREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KIVUREL_BUILD="$KIVUREL_ROOT/build"

# The package lists are read by the scripts that source this file.
# shellcheck disable=SC2034
BUILD_PACKAGES=(
  cmake g++ make pkg-config
  libsdl1.2-compat-dev libsdl-image1.2-dev libx11-dev
  libmpg123-dev libsoxr-dev libmp3lame-dev libpulse-dev
  libcairo2-dev libfreetype-dev libpng-dev libimagequant-dev fonts-dejavu-core fonts-dejavu-extra
  libgtest-dev
)
# package.sh: the Debian package's library dependencies and its desktop entry
# check; the archive's run paths (patchelf).
RELEASE_PACKAGES=(dpkg-dev desktop-file-utils patchelf)
# shellcheck disable=SC2034
TEST_PACKAGES=(xvfb xauth x11-utils x11-apps openbox xdotool ffmpeg clang libclang-rt-14-dev
  pulseaudio pulseaudio-utils weston xwayland
  sway grim jq x11-xserver-utils libwayland-dev libxkbcommon-dev
  gnome-shell kwin-wayland gjs dbus-daemon plasma-wayland-protocols
  "${RELEASE_PACKAGES[@]}" lintian shellcheck debootstrap)

missing_packages() {
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      echo "$pkg"
    fi
  done
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "kivurel: installing packages needs root; run this as root or install sudo." >&2
    exit 1
  fi
}

install_packages() {
  local missing
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && return 0
  echo "kivurel: installing Debian packages: ${missing//$'\n'/ }"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  # shellcheck disable=SC2086
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
}

build_demo() {
  if [ ! -f "$KIVUREL_BUILD/CMakeCache.txt" ]; then
    cmake -S "$KIVUREL_ROOT" -B "$KIVUREL_BUILD" -DCMAKE_BUILD_TYPE=Release
  fi
  cmake --build "$KIVUREL_BUILD" -j"$(nproc)" "$@"
}
