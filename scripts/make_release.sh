#!/bin/bash
# Packs a finished build into the two release files:
#   DIST_DIR/kivurel_VERSION_ARCH.deb              the Debian package
#   DIST_DIR/kivurel-VERSION-linux-MACHINE.tar.gz  runs wherever it is unpacked
# Every time stamp inside is the last commit's (or $SOURCE_DATE_EPOCH), every
# entry is sorted and owned by root: the same build packs to the same bytes.
# ARCH and MACHINE are the build's (release.env): amd64 and x86_64 natively,
# arm64 and aarch64 for a build with cmake/aarch64-linux-gnu.cmake, whose
# binaries are read with the arm64 binutils and listed by the arm64 loader
# under an emulator.
# package.sh builds first and then calls this; the tests call it directly.
set -euo pipefail
umask 022

usage="usage: make_release.sh BUILD_DIR DIST_DIR"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?$usage}" && pwd)"
dist="${2:?$usage}"
# shellcheck source=/dev/null
source "$build/release.env"
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null ||
                                                 stat -c %Y "$root/CMakeLists.txt")}"
maintainer="velmo <velmo@kivurel.invalid>"
deb_arch="$(dpkg-architecture -t "$KIVUREL_TRIPLET" -q DEB_HOST_ARCH 2> /dev/null)" ||
  { echo "make_release.sh: dpkg knows no architecture for $KIVUREL_TRIPLET (from $build/release.env)" >&2; exit 1; }
objdump="$KIVUREL_TRIPLET-objdump"
read -ra emulator <<< "$KIVUREL_EMULATOR"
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
# stripped as Debian strips them.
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

# The library packages the binaries need, with versions, as Debian works
# them out for the build's architecture (dpkg-shlibdeps wants a source tree's
# debian/control beside).
library_depends() {
  printf 'Source: kivurel\n\nPackage: kivurel\nArchitecture: any\n' > "$work/debian/control"
  (cd "$work" && DEB_HOST_ARCH="$deb_arch" dpkg-shlibdeps -O "$@") | sed -n 's/^shlibs:Depends=//p' | prefer_sdl12_compat
}

# The demo is made and tested with SDL 1.2 as sdl12-compat gives it (on SDL 2):
# apt takes the first of the alternatives, so that one comes first.
prefer_sdl12_compat() {
  sed 's/\(libsdl1\.2debian [^,]*\)/libsdl1.2-compat-shim | \1/'
}

debian_copyright() {
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: kivurel"
  echo
  echo "Files: *"
  echo "Copyright: 2026 velmo"
  echo "License: Expat"
  sed -e '1,/^Copyright/d' -e 's/^$/./' -e 's/^/ /' "$root/LICENSE" | sed '1{/^ \.$/d}'
}

debian_changelog() {
  echo "kivurel ($KIVUREL_VERSION) unstable; urgency=medium"
  echo
  echo "  * Release $KIVUREL_VERSION."
  echo
  echo " -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
}

debian_control() {
  local depends="$1" size="$2"
  cat <<CONTROL
Package: kivurel
Version: $KIVUREL_VERSION
Architecture: $deb_arch
Maintainer: $maintainer
Installed-Size: $size
Depends: $depends
Recommends: ffmpeg, libnotify-bin
Section: video
Priority: optional
Description: real-time audiovisual demo by velmo
 Kivurel is a demo: nine software-rendered picture scenes over 192 seconds,
 in step with one streamed MP3 track, at 640x400 in 16 bits per pixel. An
 opening logo, a credits roll with portraits, translucent wave windows, a
 starfield of glowing lights, a five-line scroller, a flickering tunnel with
 a duck and a squirrel, a grass animation, a fading picture and an end roll;
 the screen flashes with the beat of the music.
 .
 Start it from the desktop menu or with the command kivurel (kivurel
 --window plays it in a window). When it cannot start from the menu, a
 desktop notification says why (through notify-send). The command
 kivurel-capture renders it offline to an MP4 video or to still pictures
 (it needs ffmpeg for the video).
CONTROL
}

make_deb() {
  local tree="$work/debian/kivurel" doc
  install_tree "$tree" /usr
  doc="$tree/usr/$KIVUREL_DOCDIR"
  rm "$doc/LICENSE"   # Debian keeps the license in the copyright file
  debian_copyright > "$doc/copyright"
  debian_changelog | gzip -9 -n > "$doc/changelog.gz"
  desktop-file-validate "$tree/usr/$KIVUREL_DATADIR/applications/kivurel.desktop"
  mkdir "$tree/DEBIAN"   # dpkg-shlibdeps knows the package's root by it
  local depends size
  depends="$(library_depends "debian/kivurel/usr/$KIVUREL_LIBEXEC_DIR/kivurel" \
                             "debian/kivurel/usr/$KIVUREL_BINDIR/kivurel-capture")"
  size="$(du -s -k --apparent-size --exclude=DEBIAN "$tree" | cut -f1)"
  (cd "$tree" && find usr -type f | LC_ALL=C sort | xargs md5sum) > "$tree/DEBIAN/md5sums"
  debian_control "$depends" "$size" > "$tree/DEBIAN/control"
  set_time_stamps "$tree"
  local deb
  deb="kivurel_${KIVUREL_VERSION}_$deb_arch.deb"
  dpkg-deb --root-owner-group -Zxz --build "$tree" "$work/$deb" > /dev/null
  mv "$work/$deb" "$dist/$deb"
  echo "$dist/$deb"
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
  set_time_stamps "$work/archive"
  tar --create --directory="$work/archive" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
      --mtime="@$SOURCE_DATE_EPOCH" "$name" | gzip -9 -n > "$work/$name.tar.gz"
  mv "$work/$name.tar.gz" "$dist/$name.tar.gz"
  echo "$dist/$name.tar.gz"
}

mkdir -p "$dist"
dist="$(cd "$dist" && pwd)"
make_deb
make_archive
