#!/bin/bash
# Packs the build into the release files twice and checks them: the two runs
# give the same bytes, lintian finds no error in the Debian package, the
# package depends on exactly the Debian runtime packages its binaries load,
# no binary in it carries a sanitizer; the archive's binaries find their
# libraries in it (beyond glibc, libstdc++ and the desktop's own display and
# sound libraries), each library's licence is beside it, README.md names the
# oldest glibc it runs on, and, unpacked into a fresh directory, it plays
# from there. A build made with a sanitizer is refused.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/release_support.sh"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

build="$(dirname "${KIVUREL_BINARY:?}")"
# The first run's files stay in KIVUREL_RELEASE_DIR for check_package_install.
# What an earlier run left there goes first: a check that skips or refuses
# this build leaves no package to install.
[ -z "${KIVUREL_RELEASE_DIR:-}" ] || rm -rf "$KIVUREL_RELEASE_DIR"
for tool in dpkg-deb dpkg-shlibdeps lintian desktop-file-validate; do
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
  [ -z "$(find "$tmp/refused" -name '*.deb' -o -name '*.tar.gz' 2> /dev/null)" ] || fail "a refused release left files"
  echo "ok: this build is made with a sanitizer, and make_release.sh refuses to pack it"
  exit 0
fi

first="${KIVUREL_RELEASE_DIR:-$tmp/first}"
for run in first second; do
  out="$tmp/$run"
  [ "$run" = second ] || out="$first"
  "$root/scripts/make_release.sh" "$build" "$out" > "$tmp/$run.log" 2>&1 ||
    { cat "$tmp/$run.log"; fail "make_release.sh ($run run)"; }
done
# shellcheck source=/dev/null
source "$build/release.env"
deb="kivurel_${KIVUREL_VERSION}_$(dpkg --print-architecture).deb"
archive="kivurel-$KIVUREL_VERSION-linux-$(uname -m).tar.gz"
# shellcheck disable=SC2012  # names of our own making
[ "$(cd "$first" && ls | tr '\n' ' ')" = "$archive $deb " ] || fail "the release files are: $(ls "$first")"
for file in "$deb" "$archive"; do
  cmp "$first/$file" "$tmp/second/$file" || fail "two runs wrote different $file"
done
echo "ok: two runs wrote byte-identical $deb and $archive"
deb="$first/$deb"
archive="$first/$archive"

lintian --fail-on error --tag-display-limit 0 "$deb" > "$tmp/lintian" 2>&1
lintian_status=$?
cat "$tmp/lintian"
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors"
echo "ok: lintian reports no errors"

# Every library a binary of the package loads belongs to a package it
# depends on; the named runtime packages are there, no development package.
depends="$(dpkg-deb --field "$deb" Depends)"
# Whether Depends names the package, alone or as an alternative.
depends_on() {
  [[ " $depends " =~ [\ ,|]"$1"[\ ,] ]]
}
[ "$(dpkg-deb --field "$deb" Recommends)" = "ffmpeg, libnotify-bin" ] ||
  fail "the package does not recommend ffmpeg (kivurel-capture) and libnotify-bin (the launcher's notifications)"
for package in libsdl1.2-compat-shim libsdl1.2debian libsdl-image1.2 libmpg123-0 libsoxr0; do
  depends_on "$package" || fail "the package does not depend on $package: $depends"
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
tar -xzf "$archive" -C "$tmp/archived"
for binary in "$tmp/unpacked/usr/libexec/kivurel/kivurel" "$tmp/unpacked/usr/bin/kivurel-capture" \
              "$tmp"/archived/*/libexec/kivurel/kivurel "$tmp"/archived/*/bin/kivurel-capture; do
  [ -x "$binary" ] || fail "${binary#"$tmp"/} is not in the release"
  symbols="$(sanitizer_symbols "$binary")"
  [ -z "$symbols" ] || fail "${binary#"$tmp"/} is built with a sanitizer: $symbols"
done
echo "ok: no binary of the package or the archive carries a sanitizer"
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
[[ "$readme" == *"glibc ${glibc#GLIBC_} or newer and the libstdc++ of GCC "*" ($glibcxx)"* ]] ||
  fail "README.md does not say the archive needs glibc ${glibc#GLIBC_} and $glibcxx"
[[ "$readme" == *"lib/fallback\` used, and those need glibc ${fallback_glibc#GLIBC_} or newer"* ]] ||
  fail "README.md does not say the fallback libraries need glibc ${fallback_glibc#GLIBC_}"
echo "ok: the archive asks for $glibc and $glibcxx, its fallback libraries for $fallback_glibc, as README.md says"

mkdir "$tmp/fresh"
tar -xzf "$archive" -C "$tmp/fresh" || fail "the archive does not unpack"
top="$(ls "$tmp/fresh")"
[ "$top" = "$(basename "$archive" .tar.gz)" ] || fail "the archive does not unpack into one folder of its name: $top"
{ [ -s "$tmp/fresh/$top/README.md" ] && [ -s "$tmp/fresh/$top/LICENSE" ]; } || fail "README.md or LICENSE missing on top"
demo_runs "$tmp/fresh/$top/kivurel" "$tmp/fresh/$top/share/kivurel" "$tmp/fresh/$top/libexec/kivurel/kivurel"
