#!/bin/bash
# Packs a finished build into the release archive, which runs wherever it is
# unpacked:
#   DIST_DIR/kivurel-VERSION-linux-MACHINE.tar.gz
# Every time stamp inside is debian/changelog's (or $SOURCE_DATE_EPOCH), as
# in the Debian packages; every entry is sorted and owned by root: the same
# build packs to the same bytes. MACHINE is the build's (release.env): x86_64
# natively, aarch64 for Debian's cross build for arm64, whose binaries are
# read with the arm64 binutils and listed by the arm64 loader under qemu.
# package.sh builds the Debian packages (debian/) and then calls this on
# their build. A build whose archive would need a newer glibc or libstdc++
# than release.env promises is not packed (status 3).
set -euo pipefail
umask 022

usage="usage: make_release.sh BUILD_DIR DIST_DIR"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?$usage}" && pwd)"
dist="${2:?$usage}"
# shellcheck source=/dev/null
source "$build/release.env"
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$root/debian/changelog" -S Timestamp)}"
deb_arch="$(dpkg-architecture -t "$KIVUREL_TRIPLET" -q DEB_HOST_ARCH 2> /dev/null)" ||
  { echo "make_release.sh: dpkg knows no architecture for $KIVUREL_TRIPLET (from $build/release.env)" >&2; exit 1; }
objdump="$KIVUREL_TRIPLET-objdump"
# Another architecture's programs run here under qemu-user.
emulator=()
[ "$deb_arch" = "$(dpkg --print-architecture)" ] || emulator=("qemu-$KIVUREL_MACHINE-static")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A binary built with a sanitizer needs the sanitizer's runtime and ends on
# its first finding: it is never packed.
refuse_instrumented() {
  local binary symbols
  for binary in "$@"; do
    symbols="$("$objdump" -T "$binary")"
    if grep -qE '__(asan|tsan|ubsan|msan|lsan)_' <<< "$symbols"; then
      echo "make_release.sh: $(basename "$binary") is built with a sanitizer; pack a build" \
           "configured with -DKIVUREL_SANITIZERS= (package.sh makes one)" >&2
      exit 1
    fi
  done
}

# Installs the build under `prefix` inside `destdir`, with the binaries
# stripped as Debian strips them (their debugging symbols are in the
# kivurel-dbgsym package dpkg-buildpackage makes beside).
install_tree() {
  local destdir="$1" prefix="$2"
  local binaries=("$destdir$prefix/$KIVUREL_LIBEXEC_DIR/kivurel" "$destdir$prefix/$KIVUREL_BINDIR/kivurel-capture")
  DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix" > /dev/null
  refuse_instrumented "${binaries[@]}"
  "$KIVUREL_TRIPLET-strip" --remove-section=.comment --remove-section=.note --strip-unneeded "${binaries[@]}"
}

set_time_stamps() {
  find "$1" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
}

# The archive carries the libraries the demo needs in lib/, found through
# run paths relative to each binary, so it plays on systems without them:
# everything but glibc, libstdc++ and libgcc_s (on every Linux system, and
# loaded by the desktop's own drivers too), and the desktop's display and
# sound libraries. Debian's SDL 2 links those directly (X11, Wayland, DRM,
# ALSA, PulseAudio); they are looked for on the system first and only where
# the system has none taken from lib/fallback (a bare system, which plays
# with SDL's dummy drivers).
system_library='^(libc|libm|libdl|libpthread|librt|libresolv|libutil|ld-linux[-a-z0-9_]*|libstdc\+\+|libgcc_s)\.so'
desktop_library='^lib(X[A-Za-z0-9-]*|xkbcommon|wayland-[a-z]*|decor-0|drm|gbm|asound|pulse)\.so'
# Where the system's own libraries are, on Debian and its kin, on Fedora and
# SUSE, and on Arch.
system_dirs="/usr/lib/$KIVUREL_TRIPLET:/lib/$KIVUREL_TRIPLET:/usr/lib64:/lib64:/usr/lib:/lib"

declare -A library_path bundled fallback
# The libraries an object loads and where, as ldd lists them: from the
# loader the demo names, under the emulator for another architecture.
loader="$("$KIVUREL_TRIPLET-readelf" -l "$build/kivurel" | sed -n 's/.*program interpreter: \(.*\)]$/\1/p')"
list_libraries() {
  "${emulator[@]}" "$loader" --list "$1"
}
# Records where this system keeps every library the given objects load.
find_libraries() {
  local object soname path
  for object in "$@"; do
    while read -r soname path; do
      library_path[$soname]="$path"
    done < <(list_libraries "$object" | awk '$2 == "=>" && $3 ~ /^\// {print $1, $3}')
  done
}
needed() {
  "$objdump" -p "$1" | awk '$1 == "NEEDED" {print $2}'
}
# bundle_needed SET OBJECT...: adds to SET (bundled or fallback) what the
# objects load and neither the system nor lib/ provides, and what that loads.
# The desktop's libraries go to the fallback set only.
bundle_needed() {
  local set_name="$1"
  local -n into="$1"
  shift
  local object soname
  for object in "$@"; do
    for soname in $(needed "$object"); do
      if [[ "$soname" =~ $system_library ]] || [ -n "${bundled[$soname]:-}" ] || [ -n "${into[$soname]:-}" ] ||
         { [ "$set_name" = bundled ] && [[ "$soname" =~ $desktop_library ]]; }; then
        continue
      fi
      [ -n "${library_path[$soname]:-}" ] || { echo "make_release.sh: $soname (needed by $object) is not found" >&2; exit 1; }
      into["$soname"]="${library_path[$soname]}"
      bundle_needed "$set_name" "${library_path[$soname]}"
    done
  done
}

# copy_libraries SET DIR RUNPATH: the set's libraries in DIR under their
# sonames, each with RUNPATH.
copy_libraries() {
  local -n from="$1"
  local soname
  mkdir -p "$2"
  for soname in "${!from[@]}"; do
    cp -L "${from[$soname]}" "$2/$soname"
    chmod 644 "$2/$soname"
    patchelf --set-rpath "$3" "$2/$soname"
  done
}

# The Debian package that holds a library file, under /usr or not (merged
# /usr), with its architecture where dpkg names one (libsoxr0:arm64): a
# machine with two architectures has two of the package, of one version each.
package_of() {
  local path
  for path in "$1" "${1#/usr}" "/usr$1" "$(readlink -f "$1")" "$(readlink -f "$1" | sed 's,^/usr,,')"; do
    dpkg -S "$path" 2> /dev/null | awk 'NR == 1 {sub(/: .*/, ""); sub(/,.*/, ""); print}' | grep . && return
  done
  echo "make_release.sh: no Debian package holds $1" >&2
  exit 1
}

# The Debian package, its version and its copyright file for each library,
# in lib/licenses; lib/PACKAGES lists where each file comes from.
library_licences() {
  local tree="$1" soname package
  mkdir -p "$tree/lib/licenses"
  for soname in "${!bundled[@]}" "${!fallback[@]}"; do
    local path="${bundled[$soname]:-${fallback[$soname]:-}}"
    package="$(package_of "$path")"
    local version
    version="$(dpkg-query -W -f='${Version}' "$package")"
    package="${package%:*}"
    local folder=lib
    [ -z "${fallback[$soname]:-}" ] || folder=lib/fallback
    printf '%s/%s\t%s\t%s\n' "$folder" "$soname" "$package" "$version"
    cp -L "/usr/share/doc/$package/copyright" "$tree/lib/licenses/$package.copyright"
  done | LC_ALL=C sort > "$tree/lib/PACKAGES"
}

bundle_libraries() {
  local tree="$1"
  local demo="$tree/$KIVUREL_LIBEXEC_DIR/kivurel" capture="$tree/$KIVUREL_BINDIR/kivurel-capture"
  # sdl12-compat loads SDL 2 when the demo starts; it comes from lib/ too,
  # from the build's architecture's folder.
  local sdl2="/usr/lib/$KIVUREL_TRIPLET/libSDL2-2.0.so.0"
  [ -e "$sdl2" ] || { echo "make_release.sh: no $sdl2 (Debian's libsdl2-2.0-0:$deb_arch has it)" >&2; exit 1; }
  find_libraries "$demo" "$capture" "$sdl2"
  bundled[libSDL2-2.0.so.0]="$sdl2"
  bundle_needed bundled "$demo" "$capture" "$sdl2"
  bundle_needed fallback "${bundled[@]}"
  # shellcheck disable=SC2016  # for the loader to expand
  copy_libraries bundled "$tree/lib" '$ORIGIN'
  patchelf --set-rpath "\$ORIGIN:$system_dirs:\$ORIGIN/fallback" "$tree/lib/libSDL2-2.0.so.0"
  copy_libraries fallback "$tree/lib/fallback" "\$ORIGIN/..:$system_dirs:\$ORIGIN"
  patchelf --set-rpath "\$ORIGIN/$(realpath --relative-to="$(dirname "$demo")" "$tree/lib")" "$demo"
  patchelf --set-rpath "\$ORIGIN/$(realpath --relative-to="$(dirname "$capture")" "$tree/lib")" "$capture"
  library_licences "$tree"
}

# newest_version PREFIX FILE...: the newest symbol version of glibc
# (GLIBC) or libstdc++ (GLIBCXX) the files ask for: the oldest they run on.
newest_version() {
  local prefix="$1"
  shift
  "$objdump" -T "$@" 2> /dev/null | grep -o "${prefix}_[0-9.]*" | sort -u -V | tail -1
}

# newer_than VERSION OTHER: whether VERSION is newer than OTHER (2.38, 2.34).
newer_than() {
  [ "$1" != "$2" ] && [ "$(printf '%s\n' "$1" "$2" | sort -V | tail -1)" = "$1" ]
}

# The archive runs on the glibc and libstdc++ release.env promises, or is
# not packed: a newer system's compiler and libraries ask for newer symbol
# versions (GCC 14 with glibc 2.41 calls __isoc23_strtol, from glibc 2.38).
# Ends with status 3, which package.sh tells from a failure, and removes
# the archive an earlier build left at ARCHIVE.
# refuse_newer_than_promised ARCHIVE BINARY...
refuse_newer_than_promised() {
  local archive="$1" glibc glibcxx
  shift
  glibc="$(newest_version GLIBC "$@")"
  glibcxx="$(newest_version GLIBCXX "$@")"
  if newer_than "${glibc#GLIBC_}" "$KIVUREL_OLDEST_GLIBC" || newer_than "${glibcxx#GLIBCXX_}" "$KIVUREL_OLDEST_GLIBCXX"; then
    echo "make_release.sh: not packed: this build's archive would need glibc ${glibc#GLIBC_} and $glibcxx," \
         "newer than the glibc $KIVUREL_OLDEST_GLIBC and GLIBCXX_$KIVUREL_OLDEST_GLIBCXX the archives promise" >&2
    rm -f "$archive"
    exit 3
  fi
}

# The archive is the same install under a folder of its own, with the
# launcher and the documents on top, and the libraries in lib/.
make_archive() {
  local name
  name="kivurel-$KIVUREL_VERSION-linux-$KIVUREL_MACHINE"
  local tree="$work/archive/$name"
  install_tree "" "$tree"
  mv "$tree/$KIVUREL_DOCDIR"/* "$tree/"
  rmdir "$tree/$KIVUREL_DOCDIR" "$(dirname "$tree/$KIVUREL_DOCDIR")"
  ln -s "$KIVUREL_BINDIR/kivurel" "$tree/kivurel"
  bundle_libraries "$tree"
  local binaries=("$tree/$KIVUREL_LIBEXEC_DIR/kivurel" "$tree/$KIVUREL_BINDIR/kivurel-capture" "$tree"/lib/*.so*)
  echo "the archive asks for $(newest_version GLIBC "${binaries[@]}") and $(newest_version GLIBCXX "${binaries[@]}")," \
       "its fallback libraries for $(newest_version GLIBC "$tree"/lib/fallback/*)" >&2
  refuse_newer_than_promised "$dist/$name.tar.gz" "${binaries[@]}"
  set_time_stamps "$work/archive"
  tar --create --directory="$work/archive" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
      --mtime="@$SOURCE_DATE_EPOCH" "$name" | gzip -9 -n > "$work/$name.tar.gz"
  mv "$work/$name.tar.gz" "$dist/$name.tar.gz"
  echo "$dist/$name.tar.gz"
}

mkdir -p "$dist"
dist="$(cd "$dist" && pwd)"
make_archive
