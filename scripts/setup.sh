#!/bin/bash
# Shared by play.sh and test.sh: installs the Debian packages that are
# missing, then configures and builds in Release. Does nothing that is
# already done.
set -euo pipefail

KIVUREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KIVUREL_BUILD="$KIVUREL_ROOT/build"

# The package lists are read by the scripts that source this file.
# The libraries the demo and kivurel-capture are built with.
DEMO_LIBRARY_PACKAGES=(libsdl1.2-compat-dev libsdl-image1.2-dev libx11-dev libmpg123-dev libsoxr-dev libpulse-dev libpng-dev)
# shellcheck disable=SC2034
BUILD_PACKAGES=(
  cmake g++ make pkgconf
  "${DEMO_LIBRARY_PACKAGES[@]}" libmp3lame-dev
  libcairo2-dev libfreetype-dev libimagequant-dev fonts-dejavu-core fonts-dejavu-extra
  libgtest-dev
)
# What a viewer's desktop needs beyond those libraries: on native Wayland
# under GNOME, which draws no title bars, SDL 2 draws the window's through
# libdecor, whose drawing is a plugin loaded at run time (Debian recommends
# it, and these scripts install without recommends).
PLAY_PACKAGES=(libdecor-0-plugin-1-cairo)
# The arm64 build made here (package.sh --arch arm64, tests/check_arm64.sh):
# Debian's cross compiler, the arm64 builds of the demo's libraries, and
# qemu, which runs the arm64 loader to list what the binaries load.
# shellcheck disable=SC2034
ARM64_PACKAGES=(crossbuild-essential-arm64 qemu-user-static "${DEMO_LIBRARY_PACKAGES[@]/%/:arm64}")
# package.sh: what builds the Debian packages (their Build-Depends, in
# debian/control, are installed from there) and checks the desktop entry and
# the software centres' description; the archive's run paths (patchelf).
RELEASE_PACKAGES=(dpkg-dev debhelper desktop-file-utils appstream patchelf)
# KWin without its Breeze decoration asks Wayland clients to draw their own
# frames, as no Plasma desktop does, and SDL 2.32's window then never shows.
# shellcheck disable=SC2034
TEST_PACKAGES=("${PLAY_PACKAGES[@]}" xvfb xauth x11-utils x11-apps openbox xdotool ffmpeg clang libclang-rt-dev procps
  pulseaudio pulseaudio-utils weston xwayland
  sway grim jq x11-xserver-utils libwayland-dev libxkbcommon-dev
  gnome-shell kwin-wayland kwin-style-breeze gjs dbus-daemon plasma-wayland-protocols
  "${RELEASE_PACKAGES[@]}" lintian devscripts autopkgtest shellcheck debootstrap)

# A name without an architecture (libpng-dev) is this machine's package or
# an architecture-independent one, never another architecture's of that name
# (libpng-dev:arm64).
missing_packages() {
  local pkg arch native
  native="$(dpkg --print-architecture)"
  for pkg in "$@"; do
    arch="${pkg#*:}"
    [ "$arch" != "$pkg" ] || arch="$native|all"
    if ! dpkg-query -W -f='${Status} ${Architecture}\n' "$pkg" 2>/dev/null | grep -qE "^install ok installed ($arch)\$"; then
      echo "$pkg"
    fi
  done
}

# Lets dpkg and apt install packages of another architecture (arm64).
enable_architecture() {
  [ "$1" != "$(dpkg --print-architecture)" ] || return 0
  dpkg --print-foreign-architectures | grep -qx "$1" && return 0
  echo "kivurel: letting dpkg install $1 packages beside these (dpkg --add-architecture $1)"
  as_root dpkg --add-architecture "$1"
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

# install_build_depends SOURCE_DIR ARCH PROFILES: what SOURCE_DIR/debian/control
# asks for a build for ARCH with the build profiles PROFILES (a comma list,
# may be empty), through apt-get build-dep.
install_build_depends() {
  local source="$1" arch="$2" profiles="$3" unmet
  unmet="$(cd "$source" && dpkg-checkbuilddeps -a "$arch" ${profiles:+-P "$profiles"} 2>&1)" && return 0
  echo "kivurel: installing the build dependencies (${unmet##*: })"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -q --no-install-recommends \
    -a "$arch" ${profiles:+-P "$profiles"} "$source/"
}

# copy_sources DEST: the sources as they stand (what git tracks or would,
# uncommitted changes included; without git, all but the build folders)
# copied afresh to DEST.
copy_sources() {
  local dest="$1"
  rm -rf "$dest"
  mkdir -p "$dest"
  if git -C "$KIVUREL_ROOT" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git -C "$KIVUREL_ROOT" ls-files -z --cached --others --exclude-standard |
      (cd "$KIVUREL_ROOT" && while IFS= read -r -d '' file; do [ ! -e "$file" ] || printf '%s\0' "$file"; done) |
      tar -C "$KIVUREL_ROOT" --null -T - -cf - | tar -C "$dest" -xf -
  else
    tar -C "$KIVUREL_ROOT" --exclude='./build*' --exclude=./dist -cf - . | tar -C "$dest" -xf -
  fi
}

build_demo() {
  if [ ! -f "$KIVUREL_BUILD/CMakeCache.txt" ]; then
    cmake -S "$KIVUREL_ROOT" -B "$KIVUREL_BUILD" -DCMAKE_BUILD_TYPE=Release
  fi
  cmake --build "$KIVUREL_BUILD" -j"$(nproc)" "$@"
}
