#!/bin/bash
# Builds the Debian packages from the source package in debian/, the way a
# Debian developer does (dpkg-buildpackage, with Debian's hardened build
# flags), and the release archive from that same build; writes them to dist/:
#
#   ./package.sh               for this machine's architecture (amd64):
#                              kivurel_VERSION_amd64.deb, kivurel-data_VERSION_all.deb
#                              and kivurel-VERSION-linux-x86_64.tar.gz
#   ./package.sh --arch arm64  for 64-bit ARM, cross-built here with Debian's
#                              cross compiler (KIVUREL_ARCH=arm64 does the same):
#                              kivurel_VERSION_arm64.deb, kivurel-data_VERSION_all.deb
#                              and kivurel-VERSION-linux-aarch64.tar.gz
#
# The archive runs on the glibc README.md promises (Debian 12, Ubuntu
# 22.04): where this system's build would need a newer one (Debian 13),
# package.sh says so and makes the Debian packages alone, with status 0.
#
# The sources are copied into build-package/ (build-package-ARCH/ for
# another architecture) and built there from scratch. A cross build takes
# the pictures and music from kivurel-data, built here first and installed
# on this machine (the cross build's Build-Depends).
#   KIVUREL_DIST          where the release files go (default dist/)
#   KIVUREL_PACKAGE_WORK  the folder built in (default as above)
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
dist="${KIVUREL_DIST:-$KIVUREL_ROOT/dist}"
mkdir -p "$dist"
install_packages "${RELEASE_PACKAGES[@]}"

# build_debian_package WORK PROFILES DPKG_BUILDPACKAGE_OPTION...: builds a
# fresh copy of the sources in WORK/kivurel for $arch with the build profiles
# PROFILES; the packages land in WORK.
build_debian_package() {
  local work="$1" profiles="$2"
  shift 2
  copy_sources "$work/kivurel"
  install_build_depends "$work/kivurel" "$arch" "$profiles"
  echo "kivurel: dpkg-buildpackage $* in $work/kivurel"
  (cd "$work/kivurel" && dpkg-buildpackage --no-sign -Jauto "$@") > "$work/build.log" 2>&1 ||
    { tail -40 "$work/build.log"; echo "package.sh: dpkg-buildpackage failed; its output is in $work/build.log" >&2; exit 1; }
}

# The release archive, packed from the build dpkg-buildpackage made in WORK.
make_archive() {
  local work="$1" host_type
  host_type="$(cd "$work/kivurel" && dpkg-architecture -a "$arch" -q DEB_HOST_GNU_TYPE 2> /dev/null)"
  echo "kivurel: packing the release archive"
  local status=0
  "$KIVUREL_ROOT/scripts/make_release.sh" "$work/kivurel/obj-$host_type" "$dist" || status=$?
  [ "$status" -eq 3 ] || return "$status"
  local system
  system="$(. /etc/os-release && echo "${PRETTY_NAME:-this system}")"
  echo "kivurel: NO RELEASE ARCHIVE: built on $system, it would need a newer glibc than the archives promise" \
       "(the line above). The Debian packages above are made, for this release. The archives are packed on" \
       "Debian 12: README.md (\"Install\") says how to get them from here."
}

version="$(dpkg-parsechangelog -l "$KIVUREL_ROOT/debian/changelog" -S Version)"
work="${KIVUREL_PACKAGE_WORK:-$KIVUREL_ROOT/build-package}"
if [ "$arch" = "$native" ]; then
  build_debian_package "$work" "" -b
  cp "$work/kivurel_${version}_$arch.deb" "$work/kivurel-data_${version}_all.deb" "$dist/"
else
  [ "$arch" = arm64 ] || { echo "package.sh: no cross build for $arch here; arm64 has one" >&2; exit 2; }
  enable_architecture "$arch"
  install_packages "${ARM64_PACKAGES[@]}"
  echo "kivurel: building kivurel-data, which the $arch build takes its pictures and music from"
  arch="$native" build_debian_package "$work" "" -A
  cp "$work/kivurel-data_${version}_all.deb" "$dist/"
  echo "kivurel: installing kivurel-data $version here (dpkg -i)"
  as_root dpkg -i "$dist/kivurel-data_${version}_all.deb" > /dev/null
  work="${KIVUREL_PACKAGE_WORK:-$KIVUREL_ROOT/build-package}-$arch"
  build_debian_package "$work" cross,nocheck --host-arch "$arch" -B -Pcross,nocheck
  cp "$work/kivurel_${version}_$arch.deb" "$dist/"
fi
for file in "$dist/kivurel_${version}_$arch.deb" "$dist/kivurel-data_${version}_all.deb"; do
  echo "$file"
done
make_archive "$work"
