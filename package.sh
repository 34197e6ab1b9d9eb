#!/bin/bash
# Builds the demo in Release and writes the two release files to dist/: the
# Debian package and an archive that plays wherever it is unpacked. The
# release is built in a directory of its own, build-package/, configured
# here without sanitizers whatever build/ was configured with.
#
#   ./package.sh               for this machine's architecture
#   ./package.sh --arch arm64  for 64-bit ARM, cross-built here with Debian's
#                              cross compiler (KIVUREL_ARCH=arm64 does the same)
# A cross build is made in build-package-ARCH/ with cmake/TRIPLET.cmake; its
# pictures and music come from build-package/'s generators.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"
arch="${KIVUREL_ARCH:-}"
case "${1:-}" in
  --arch) arch="${2:?usage: package.sh [--arch ARCH]}" ;;
  "") ;;
  *) echo "usage: package.sh [--arch ARCH]   (ARCH: a Debian architecture, arm64 for 64-bit ARM)" >&2; exit 2 ;;
esac
native="$(dpkg --print-architecture)"
arch="${arch:-$native}"
toolchain=""
if [ "$arch" != "$native" ]; then
  toolchain="$KIVUREL_ROOT/cmake/$(dpkg-architecture -a "$arch" -q DEB_HOST_MULTIARCH 2> /dev/null).cmake"
  [ -f "$toolchain" ] || { echo "package.sh: no cross build for $arch here (no $toolchain); arm64 has one" >&2; exit 2; }
fi

install_packages "${BUILD_PACKAGES[@]}" "${RELEASE_PACKAGES[@]}"
KIVUREL_BUILD="$KIVUREL_ROOT/build-package"
cmake -S "$KIVUREL_ROOT" -B "$KIVUREL_BUILD" -DCMAKE_BUILD_TYPE=Release -DKIVUREL_SANITIZERS= > /dev/null
if [ -z "$toolchain" ]; then
  build_demo --target kivurel kivurel_capture data install_files
else
  enable_architecture "$arch"
  install_packages "${ARM64_PACKAGES[@]}"
  build_demo --target kivurel_pictures kivurel_music
  echo "kivurel: cross-building for $arch in build-package-$arch"
  cmake -S "$KIVUREL_ROOT" -B "$KIVUREL_BUILD-$arch" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DKIVUREL_SANITIZERS= -DKIVUREL_NATIVE_BUILD="$KIVUREL_BUILD" > /dev/null
  KIVUREL_BUILD="$KIVUREL_BUILD-$arch"
  build_demo --target kivurel kivurel_capture data install_files
fi
echo "kivurel: packing the release"
"$KIVUREL_ROOT/scripts/make_release.sh" "$KIVUREL_BUILD" "$KIVUREL_ROOT/dist"
