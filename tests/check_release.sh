#!/bin/bash
# Makes the release as ./package.sh makes it (dpkg-buildpackage on the
# source package in debian/, then the archive from that build) twice, in
# two folders at two times under two time zones, and checks it: the two runs
# give the same bytes; lintian --pedantic finds no error or warning in the
# packages and the source package, and no hardening or size tag; every binary of ours in the
# packages and the archive passes hardening-check (PIE, stack protector,
# fortified functions, relro, bind now, and the branch protection this
# release's dpkg adds), and the packaged kivurel-capture
# draws every frame as this build's does (Debian's flags change no frame);
# kivurel-data holds this build's pictures and music; the package depends on
# exactly the Debian runtime packages its binaries load, on kivurel-data of
# its version, and names sdl12-compat first; its metainfo validates; no
# binary carries a sanitizer; the archive's binaries find their libraries in
# it (beyond glibc, libstdc++ and the desktop's own display and sound
# libraries), each library's licence is beside it, README.md names the oldest
# glibc it runs on, and, unpacked into a fresh directory, it plays from there.
# Where this release's build would need a newer glibc than the archives
# promise (Debian 13), package.sh packs no archive: then its reason is
# checked, and the check says which of the archive's checks it did not run.
# A build made with a sanitizer is refused by the archive's packing.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/release_support.sh"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

build="$(dirname "${KIVUREL_BINARY:?}")"
# The first run's files stay in KIVUREL_RELEASE_DIR for check_package_install.
# What an earlier run left there goes first: a check that skips or refuses
# this build leaves no package to install.
[ -z "${KIVUREL_RELEASE_DIR:-}" ] || rm -rf "$KIVUREL_RELEASE_DIR"
for tool in dpkg-buildpackage dh lintian hardening-check desktop-file-validate appstreamcli patchelf; do
  command -v "$tool" > /dev/null || { echo "SKIPPED: $tool is missing (scripts/setup.sh's TEST_PACKAGES install it)"; exit 77; }
done
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# Sanitizer symbols a binary calls into or carries.
sanitizer_symbols() {
  nm -D "$1" 2> /dev/null | grep -E '__(asan|tsan|ubsan|msan|lsan)_' | head -3
}
if [ -n "$(sanitizer_symbols "$KIVUREL_BINARY")" ]; then
  if "$root/scripts/make_release.sh" "$build" "$tmp/refused" > "$tmp/refused.log" 2>&1; then
    fail "make_release.sh packed a build made with a sanitizer"
  fi
  grep -q "built with a sanitizer" "$tmp/refused.log" || { cat "$tmp/refused.log"; fail "make_release.sh did not say why"; }
  [ -z "$(find "$tmp/refused" -name '*.tar.gz' 2> /dev/null)" ] || fail "a refused release left files"
  echo "ok: this build is made with a sanitizer, and make_release.sh refuses to pack it"
  exit 0
fi

first="${KIVUREL_RELEASE_DIR:-$tmp/first}"
for run in first second; do
  out="$tmp/$run"
  [ "$run" = second ] || out="$first"
  zone=UTC
  [ "$run" = first ] || zone=Pacific/Kiritimati
  KIVUREL_DIST="$out" KIVUREL_PACKAGE_WORK="$tmp/work-$run" TZ="$zone" "$root/package.sh" > "$tmp/$run.log" 2>&1 ||
    { tail -40 "$tmp/$run.log"; fail "package.sh ($run run)"; }
done
version="$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)"
# shellcheck source=/dev/null
source "$build/release.env"
[ "$version" = "$KIVUREL_VERSION" ] || fail "debian/changelog gives the version $version, CMakeLists.txt $KIVUREL_VERSION"
deb_arch="$(dpkg --print-architecture)"
deb="kivurel_${version}_$deb_arch.deb"
data_deb="kivurel-data_${version}_all.deb"
archive="kivurel-$version-linux-$(uname -m).tar.gz"
refusal="$(archive_refusal "$tmp/first.log")"
if [ -n "$refusal" ]; then
  read -r needs_glibc needs_glibcxx <<< "$refusal"
  refusal_is_right "$needs_glibc" "$needs_glibcxx" ||
    fail "package.sh packed no archive, for glibc $needs_glibc and GLIBCXX_$needs_glibcxx, which the promised" \
         "$KIVUREL_OLDEST_GLIBC and GLIBCXX_$KIVUREL_OLDEST_GLIBCXX cover"
  [ "$(archive_refusal "$tmp/second.log")" = "$refusal" ] || fail "the second run did not refuse the archive as the first"
  grep -q "NO RELEASE ARCHIVE" "$tmp/first.log" || fail "package.sh did not say plainly that it packed no archive"
  echo "NOT CHECKED: the release archive. This build's would need glibc $needs_glibc and GLIBCXX_$needs_glibcxx," \
       "newer than the glibc $KIVUREL_OLDEST_GLIBC and GLIBCXX_$KIVUREL_OLDEST_GLIBCXX the archives promise, so" \
       "package.sh packed none (rightly, and said so); the archive's checks (its libraries, licences, glibc," \
       "hardening and play) run where it is packed: on Debian 12."
  archive=""
fi
# shellcheck disable=SC2012  # names of our own making
[ "$(cd "$first" && ls | tr '\n' ' ')" = "${archive:+$archive }$data_deb $deb " ] || fail "the release files are: $(ls "$first")"
for file in "$deb" "$data_deb" $archive; do
  cmp "$first/$file" "$tmp/second/$file" || fail "two builds wrote different $file"
done
echo "ok: two builds, in two folders at two times, wrote byte-identical $deb, $data_deb${archive:+ and $archive}"
deb="$first/$deb"
data_deb="$first/$data_deb"
archive="${archive:+$first/$archive}"

# The source package too, as dpkg-source makes it of these sources.
(source "$root/scripts/setup.sh" && copy_sources "$tmp/source/kivurel")
(cd "$tmp/source" && dpkg-source --build kivurel > dpkg-source.log 2>&1) ||
  { cat "$tmp/source/dpkg-source.log"; fail "dpkg-source --build"; }
lintian --pedantic --display-info --display-experimental --tag-display-limit 0 "$deb" "$data_deb" "$tmp/source/kivurel_$version.dsc" \
  > "$tmp/lintian" 2>&1
lintian_status=$?
cat "$tmp/lintian"
[ "$lintian_status" -eq 0 ] || fail "lintian ended with status $lintian_status"
# A lintian older than the policy the package declares warns of it; that
# warning is of lintian's age (Debian 12's knows policy up to 4.6.2), and
# only where its "current" is older than the declared one.
standards="$(sed -n 's/^Standards-Version: //p' "$root/debian/control")"
while read -r current; do
  newer_than "$standards" "$current" ||
    fail "lintian calls Standards-Version $standards newer than its current $current, which is not older"
  echo "note: this lintian knows policy up to $current; the package meets $standards (Debian 13's), hence its" \
       "warning newer-standards-version"
  sed -i '/^W: kivurel source: newer-standards-version /d' "$tmp/lintian"
done < <(sed -n 's/^W: kivurel source: newer-standards-version [^ ]* (current is \([0-9.]*\))$/\1/p' "$tmp/lintian")
! grep -E '^[EW]: ' "$tmp/lintian" || fail "lintian reports errors or warnings"
! grep -E '^.: [^ ]+: (hardening-|[a-z-]*big-usr-share)' "$tmp/lintian" || fail "lintian reports a hardening or size tag"
echo "ok: lintian --pedantic reports no error or warning in the packages and the source package, and no hardening" \
     "or size tag"

# kivurel-data: this build's pictures and music, for every architecture.
[ "$(dpkg-deb --field "$data_deb" Architecture) $(dpkg-deb --field "$data_deb" Multi-Arch)" = "all foreign" ] ||
  fail "kivurel-data is not Architecture: all, Multi-Arch: foreign"
dpkg-deb --extract "$data_deb" "$tmp/data-unpacked"
diff -r -x .complete "$build/data" "$tmp/data-unpacked/usr/share/kivurel" > "$tmp/data.diff" ||
  { head "$tmp/data.diff"; fail "kivurel-data's pictures and music are not this build's"; }
echo "ok: kivurel-data (all, Multi-Arch: foreign) holds this build's pictures and music, byte for byte"

# Every library a binary of the package loads belongs to a package it
# depends on; the named runtime packages are there, no development package.
depends="$(dpkg-deb --field "$deb" Depends)"
# Whether Depends names the package, alone or as an alternative.
depends_on() {
  [[ " $depends " =~ [\ ,|]"$1"[\ ,] ]]
}
[ "$(dpkg-deb --field "$deb" Recommends)" = "ffmpeg, libnotify-bin, libdecor-0-plugin-1-cairo" ] ||
  fail "the package does not recommend ffmpeg (kivurel-capture), libnotify-bin (the launcher's notifications)" \
       "and libdecor-0-plugin-1-cairo (the window's title bar on GNOME's Wayland)"
[[ "$depends" == "kivurel-data (= $version), "* ]] || fail "the package does not depend on kivurel-data $version: $depends"
[[ "$depends" == *"libsdl1.2-compat-shim | libsdl1.2debian"* ]] ||
  fail "the package does not name sdl12-compat's SDL 1.2 first: $depends"
for library in libSDL_image-1.2.so.0 libmpg123.so.0 libsoxr.so.0; do
  package="$(library_package "$library" "$deb_arch")" || fail "no Debian package holds $library here"
  depends_on "$package" || fail "the package does not depend on $package ($library): $depends"
done
[[ "$depends" != *-dev* ]] || fail "the package depends on a development package: $depends"
# The package that holds a library file, under /usr or not (merged /usr).
package_of() {
  local path
  for path in "$1" "${1#/usr}" "/usr$1" "$(readlink -f "$1")"; do
    dpkg -S "$path" 2> /dev/null | head -1 | cut -d: -f1 | grep . && return
  done
}
dpkg-deb --extract "$deb" "$tmp/unpacked"
mkdir "$tmp/archived"
[ -z "$archive" ] || tar -xzf "$archive" -C "$tmp/archived"
[ -z "$(cd "$tmp/unpacked" && find usr/share/kivurel usr/share/icons 2> /dev/null)" ] ||
  fail "the kivurel package carries data of kivurel-data's"
metainfo_matches "$(echo "$tmp"/unpacked/usr/share/metainfo/*.metainfo.xml)" "$version"

# Debian's hardening, in the packages and in the archive, and the same frames.
released_binaries=("$tmp/unpacked/usr/libexec/kivurel/kivurel" "$tmp/unpacked/usr/bin/kivurel-capture")
[ -z "$archive" ] || released_binaries+=("$tmp"/archived/*/libexec/kivurel/kivurel "$tmp"/archived/*/bin/kivurel-capture)
hardening_checked "$deb_arch" "${released_binaries[@]}"
"$build/tools/capture/kivurel_capture" --data "$build/data" --hashes "$tmp/plain.txt" > "$tmp/plain.log" 2>&1 &
plain_pid=$!
"$tmp/unpacked/usr/bin/kivurel-capture" --data "$build/data" --hashes "$tmp/packaged.txt" > "$tmp/packaged.log" 2>&1 ||
  { tail "$tmp/packaged.log"; fail "the packaged kivurel-capture --hashes"; }
wait "$plain_pid" || { tail "$tmp/plain.log"; fail "kivurel_capture --hashes"; }
frames="$(wc -l < "$tmp/plain.txt")"
[ "$frames" -ge 11000 ] || fail "only $frames frames; the whole timeline has more than 11,000"
cmp -s "$tmp/plain.txt" "$tmp/packaged.txt" ||
  fail "$(diff "$tmp/plain.txt" "$tmp/packaged.txt" | grep -c '^>') of $frames frames differ between this build and" \
       "the packaged build (time, frame hash, sound hash: $(diff "$tmp/plain.txt" "$tmp/packaged.txt" | sed -n 2,3p))"
echo "ok: the packaged kivurel-capture draws and mixes all $frames frames as this build's does"
for binary in "${released_binaries[@]}"; do
  [ -x "$binary" ] || fail "${binary#"$tmp"/} is not in the release"
  symbols="$(sanitizer_symbols "$binary")"
  [ -z "$symbols" ] || fail "${binary#"$tmp"/} is built with a sanitizer: $symbols"
done
echo "ok: no binary of the package${archive:+ or the archive} carries a sanitizer"
for binary in "$tmp/unpacked/usr/libexec/kivurel/kivurel" "$tmp/unpacked/usr/bin/kivurel-capture"; do
  for library in $(objdump -p "$binary" | awk '$1 == "NEEDED" {print $2}'); do
    path="$(ldconfig -p | awk -v lib="$library" '$1 == lib && /x86-64/ {print $NF; exit}')"
    owner="$(package_of "$path")"
    [ -n "$owner" ] || fail "$library (needed by $(basename "$binary")) belongs to no Debian package"
    depended=""
    for name in $owner $(dpkg-query -W -f='${Provides}' "$owner" | sed 's/([^)]*)//g; s/,/ /g'); do
      depends_on "$name" && depended=yes
    done
    [ -n "$depended" ] || fail "$library comes from $owner, which the package does not depend on: $depends"
  done
done
echo "ok: the package depends on the runtime packages its binaries load: $depends"
[ -n "$archive" ] || { echo "NOT CHECKED: the release archive, which this build does not pack (see above)"; exit 0; }

# The archive's libraries: every binary in it finds what it loads in the
# archive, or on the system where that is glibc, libstdc++, libgcc_s or one
# of the desktop's display and sound libraries or what they load (the
# libraries the archive keeps in lib/fallback for systems without them, and
# what those load).
top="$(echo "$tmp"/archived/*)"
system_library='^(libc|libm|libdl|libpthread|librt|libresolv|libutil|ld-linux[-a-z0-9_]*|libstdc\+\+|libgcc_s)\.so|^linux-vdso'
declare -A fallback_library
for library in "$top"/lib/fallback/*.so*; do
  fallback_library[$(basename "$library")]=yes
  for soname in $(objdump -p "$library" | awk '$1 == "NEEDED" {print $2}'); do fallback_library[$soname]=yes; done
done
[ -n "${fallback_library[libX11.so.6]:-}" ] || fail "lib/fallback has no libX11.so.6"
elf_files=()
while IFS= read -r -d '' file; do
  [ "$(od -A n -t x1 -N 4 "$file" | tr -d ' ')" = 7f454c46 ] && elf_files+=("$file")
done < <(find "$top" -type f -print0 | sort -z)
[ "${#elf_files[@]}" -ge 30 ] || fail "only ${#elf_files[@]} binaries in the archive"
from_system=()
for file in "${elf_files[@]}"; do
  while read -r soname arrow path _; do
    [ "$arrow" = "=>" ] || continue
    [ "$path" != "not" ] || fail "${file#"$top"/}: $soname is not found"
    [[ "$path" == "$top"/* ]] && continue
    [[ "$soname" =~ $system_library ]] && continue
    [ -n "${fallback_library[$soname]:-}" ] || fail "${file#"$top"/} loads $path from the system"
    from_system+=("$soname")
  done < <(ldd "$file" 2>&1)
done
echo "ok: ldd finds every library the archive's ${#elf_files[@]} binaries load in the archive, or glibc," \
     "libstdc++ and these desktop libraries here: $(printf '%s\n' "${from_system[@]}" | sort -u | tr '\n' ' ')"
# libdecor draws the window's title bar on GNOME's Wayland with the plugins
# the system has, beside its own libdecor: that one must be used where the
# system has it, the archive's copy only where it has none.
{ [ -e "$top/lib/fallback/libdecor-0.so.0" ] && [ ! -e "$top/lib/libdecor-0.so.0" ]; } ||
  fail "libdecor-0.so.0 is not in lib/fallback alone"
system_libdecor="$(ldconfig -p | awk '$1 == "libdecor-0.so.0" && /x86-64/ {print $NF; exit}')"
if [ -n "$system_libdecor" ]; then
  loaded_libdecor="$(ldd "$top/lib/libSDL2-2.0.so.0" | awk '$1 == "libdecor-0.so.0" {print $3}')"
  [ "$(readlink -f "$loaded_libdecor")" = "$(readlink -f "$system_libdecor")" ] ||
    fail "the archive's SDL 2 loads $loaded_libdecor, not this system's libdecor $system_libdecor"
  echo "ok: the archive's SDL 2 loads this system's libdecor ($loaded_libdecor), lib/fallback keeps one for systems without"
fi
for binary in "$top"/libexec/kivurel/kivurel "$top"/bin/kivurel-capture; do
  ! objdump -p "$binary" | grep -q 'NEEDED *libpulse' || fail "$(basename "$binary") links libpulse"
done
echo "ok: the demo and kivurel-capture load libpulse at run time, not at start"
archive_packages_listed "$top" "$(dpkg --print-architecture)"
# The newest symbol version of PREFIX (GLIBC, GLIBCXX) the files ask for.
newest_version() {
  local prefix="$1"
  shift
  objdump -T "$@" 2> /dev/null | grep -o "${prefix}_[0-9.]*" | sort -u -V | tail -1
}
main_binaries=("$top"/libexec/kivurel/kivurel "$top"/bin/kivurel-capture "$top"/lib/*.so*)
readme="$(tr -s ' \n' '  ' < "$root/README.md")"
glibc="$(newest_version GLIBC "${main_binaries[@]}")"
glibcxx="$(newest_version GLIBCXX "${main_binaries[@]}")"
fallback_glibc="$(newest_version GLIBC "$top"/lib/fallback/*)"
if newer_than "${glibc#GLIBC_}" "$KIVUREL_OLDEST_GLIBC" || newer_than "${glibcxx#GLIBCXX_}" "$KIVUREL_OLDEST_GLIBCXX"; then
  fail "the archive asks for $glibc and $glibcxx, newer than the promised $KIVUREL_OLDEST_GLIBC and $KIVUREL_OLDEST_GLIBCXX"
fi
[[ "$readme" == *"glibc $KIVUREL_OLDEST_GLIBC or newer and the libstdc++ of GCC "*" (GLIBCXX_$KIVUREL_OLDEST_GLIBCXX)"* ]] ||
  fail "README.md does not say the archive needs glibc $KIVUREL_OLDEST_GLIBC and GLIBCXX_$KIVUREL_OLDEST_GLIBCXX (release.env)"
[[ "$readme" == *"lib/fallback\` used, and those need glibc ${fallback_glibc#GLIBC_} or newer"* ]] ||
  fail "README.md does not say the fallback libraries need glibc ${fallback_glibc#GLIBC_}"
echo "ok: the archive asks for $glibc and $glibcxx (README.md and release.env promise glibc $KIVUREL_OLDEST_GLIBC and" \
     "GLIBCXX_$KIVUREL_OLDEST_GLIBCXX), its fallback libraries for $fallback_glibc, as README.md says"

mkdir "$tmp/fresh"
tar -xzf "$archive" -C "$tmp/fresh" || fail "the archive does not unpack"
top="$(ls "$tmp/fresh")"
[ "$top" = "$(basename "$archive" .tar.gz)" ] || fail "the archive does not unpack into one folder of its name: $top"
{ [ -s "$tmp/fresh/$top/README.md" ] && [ -s "$tmp/fresh/$top/LICENSE" ]; } || fail "README.md or LICENSE missing on top"
demo_runs "$tmp/fresh/$top/kivurel" "$tmp/fresh/$top/share/kivurel" "$tmp/fresh/$top/libexec/kivurel/kivurel"
