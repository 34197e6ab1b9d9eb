#!/bin/bash
# The arm64 release, made on this amd64 machine by `package.sh --arch arm64`
# (kivurel-data built here and installed, then Debian's cross build of the
# kivurel package, which takes its pictures and music from it), and run under
# qemu-user:
#   package.sh --arch arm64, twice, in two folders at two times: the same
#     bytes both times; kivurel-data holds the native build's pictures and
#     music, byte for byte
#   lintian --pedantic finds no error or warning in the arm64 package, and no
#     hardening or size tag; its dependencies are arm64 runtime packages; its
#     binaries and the archive's pass hardening-check
#   apt installs both packages here (multiarch), and the installed arm64 demo
#     plays 5 s under qemu and ends with status 0 on SIGTERM
#   the archive, unpacked in a bare directory that holds only the arm64 glibc,
#     libstdc++ and libgcc (and qemu): the arm64 loader finds every library of
#     every binary in it, lib/PACKAGES gives the arm64 packages' versions, and
#     its demo plays there for 20 s with SDL's dummy drivers and ends with
#     status 0 on SIGTERM
#   the whole timeline, drawn by that archive's kivurel-capture under qemu:
#     every frame's hash is the native build's, and the sound is within one
#     step of it
# It uses the native build of these sources (KIVUREL_BINARY's folder, or
# build/) for its data, its capture tool and kivurel_sound_diff.
# Root only (apt, the bare directory): elsewhere, or where the arm64 packages
# or qemu cannot be had, it skips with status 77. It prints how long each
# step took. Not a ctest test: CI runs it after the check from nothing
# (.ci/run). It leaves kivurel-data installed only where it was before.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
# shellcheck source=tests/release_support.sh
source "$here/release_support.sh"
native_build="$(cd "$(dirname "${KIVUREL_BINARY:-$root/build/kivurel}")" && pwd)"

skip() {
  echo "SKIPPED: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "installing the arm64 packages and entering a bare directory need root"
for tool in "$native_build/tools/capture/kivurel_capture" "$native_build/tools/sound_diff/kivurel_sound_diff" \
            "$native_build/data/kivurel.mp3"; do
  [ -e "$tool" ] || fail "no $tool; build the native build first (cmake --build $native_build)"
done
# The glibc the archives promise (KIVUREL_OLDEST_GLIBC).
# shellcheck source=/dev/null
source "$native_build/release.env"

work="$(mktemp -d "${TMPDIR:-/tmp}/kivurel-arm64-XXXXXX")"
logs="$work/logs"
mkdir "$logs"
demo_pid=""
data_installed_before=""
! dpkg-query -W -f='${Status}' kivurel-data 2> /dev/null | grep -q "ok installed" || data_installed_before=yes
clean_up() {
  [ -z "$demo_pid" ] || kill -KILL "$demo_pid" 2> /dev/null
  dpkg -r kivurel:arm64 > /dev/null 2>&1
  [ -n "$data_installed_before" ] || dpkg -r kivurel-data > /dev/null 2>&1
  rm -rf "$work"
}
trap clean_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Times each step: `step NAME COMMAND [ARG]...`; a failed step ends the check.
# shellcheck source=tests/step_timing.sh
source "$here/step_timing.sh"

# The cross compiler, the arm64 libraries and qemu, as package.sh installs
# them; lintian and hardening-check for the package.
arm64_packages() {
  (
    # shellcheck source=scripts/setup.sh
    source "$root/scripts/setup.sh"
    enable_architecture arm64
    install_packages "${ARM64_PACKAGES[@]}" "${RELEASE_PACKAGES[@]}" lintian devscripts
  ) > "$logs/packages.log" 2>&1 || { tail -20 "$logs/packages.log"; skip "the arm64 packages cannot be installed"; }
  qemu-aarch64-static /lib/ld-linux-aarch64.so.1 --version > "$logs/qemu.log" 2>&1 ||
    { cat "$logs/qemu.log"; skip "qemu-aarch64-static cannot run the arm64 loader"; }
  echo "ok: the cross compiler, the arm64 libraries and qemu are installed"
}

deb=""
data_deb=""
archive=""
release_files() {
  local run zone=UTC
  for run in first second; do
    [ "$run" = first ] || zone=Pacific/Kiritimati
    KIVUREL_DIST="$work/$run" KIVUREL_PACKAGE_WORK="$work/build-$run" TZ="$zone" "$root/package.sh" --arch arm64 \
      > "$logs/package-$run.log" 2>&1 || { tail -40 "$logs/package-$run.log"; return 1; }
  done
  local version
  version="$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)"
  deb="kivurel_${version}_arm64.deb"
  data_deb="kivurel-data_${version}_all.deb"
  archive="kivurel-$version-linux-aarch64.tar.gz"
  local refusal needs_glibc needs_glibcxx
  refusal="$(archive_refusal "$logs/package-first.log")"
  if [ -n "$refusal" ]; then
    read -r needs_glibc needs_glibcxx <<< "$refusal"
    refusal_is_right "$needs_glibc" "$needs_glibcxx" ||
      { echo "FAILED: package.sh packed no archive, for glibc $needs_glibc and GLIBCXX_$needs_glibcxx, which the" \
             "promised $KIVUREL_OLDEST_GLIBC and GLIBCXX_$KIVUREL_OLDEST_GLIBCXX cover"; return 1; }
    echo "NOT CHECKED: the arm64 release archive. This build's would need glibc $needs_glibc and" \
         "GLIBCXX_$needs_glibcxx, newer than the glibc $KIVUREL_OLDEST_GLIBC and GLIBCXX_$KIVUREL_OLDEST_GLIBCXX the" \
         "archives promise, so package.sh packed none (and said so); its checks (the bare directory, its" \
         "libraries, its play and the whole timeline under qemu) run where it is packed: on Debian 12."
    archive=""
  fi
  local file
  for file in "$deb" "$data_deb" $archive; do
    [ -s "$work/first/$file" ] || { ls -l "$work/first"; echo "FAILED: no $file"; return 1; }
    cmp "$work/first/$file" "$work/second/$file" || { echo "FAILED: two runs wrote different $file"; return 1; }
  done
  echo "ok: two runs, in two folders at two times, wrote byte-identical $deb, $data_deb${archive:+ and $archive}"
  deb="$work/first/$deb"
  data_deb="$work/first/$data_deb"
  archive="${archive:+$work/first/$archive}"
  dpkg-deb --extract "$data_deb" "$work/data"
  diff -r -x .complete "$native_build/data" "$work/data/usr/share/kivurel" > /dev/null ||
    { echo "FAILED: kivurel-data's pictures and music differ from the native build's"; return 1; }
  echo "ok: kivurel-data holds the native build's pictures and music"
}

package_checked() {
  lintian --pedantic --display-info --display-experimental --tag-display-limit 0 "$deb" > "$logs/lintian.log" 2>&1
  local status=$?
  cat "$logs/lintian.log"
  [ "$status" -eq 0 ] || { echo "FAILED: lintian ended with status $status"; return 1; }
  if grep -E '^[EW]: |^.: [^ ]+: (hardening-|[a-z-]*big-usr-share)' "$logs/lintian.log"; then
    echo "FAILED: lintian reports errors, warnings, or hardening or size tags"
    return 1
  fi
  [ "$(dpkg-deb --field "$deb" Architecture)" = arm64 ] || { echo "FAILED: the package is not for arm64"; return 1; }
  local depends package library packages=(kivurel-data libsdl1.2-compat-shim)
  depends="$(dpkg-deb --field "$deb" Depends)"
  for library in libc.so.6 libSDL_image-1.2.so.0 libmpg123.so.0 libsoxr.so.0; do
    package="$(library_package "$library" arm64)" || { echo "FAILED: no arm64 package holds $library here"; return 1; }
    packages+=("$package")
  done
  for package in "${packages[@]}"; do
    [[ " $depends" =~ [\ ,|]"$package"[\ ,] ]] || { echo "FAILED: the package does not depend on $package: $depends"; return 1; }
  done
  echo "ok: lintian --pedantic reports no error or warning; the arm64 package depends on $depends"
  mkdir "$work/unpacked" "$work/archived"
  dpkg-deb --extract "$deb" "$work/unpacked"
  local packaged=("$work/unpacked/usr/libexec/kivurel/kivurel" "$work/unpacked/usr/bin/kivurel-capture")
  if [ -n "$archive" ]; then
    tar -xzf "$archive" -C "$work/archived"
    packaged+=("$work"/archived/*/libexec/kivurel/kivurel "$work"/archived/*/bin/kivurel-capture)
  fi
  # In a subshell: its failure ends this step, not the whole check untimed.
  (hardening_checked arm64 "${packaged[@]}") || return 1
}

# apt installs both packages here beside the amd64 system (the arm64
# libraries they load come with them), and the installed demo plays under
# qemu in the installed data directory.
packages_install() {
  apt-get install -y -q --no-install-recommends "$deb" "$data_deb" > "$logs/apt-install.log" 2>&1 ||
    { tail -20 "$logs/apt-install.log"; echo "FAILED: apt could not install the packages"; return 1; }
  dpkg-query -W -f='${Status}\n' kivurel:arm64 | grep -q "ok installed" ||
    { echo "FAILED: kivurel:arm64 is not installed"; return 1; }
  local demo_dir=/usr/share/kivurel
  (cd "$demo_dir" && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy qemu-aarch64-static /usr/libexec/kivurel/kivurel) \
    > "$logs/installed.out" 2> "$logs/installed.err" &
  demo_pid=$!
  plays_then_ends "$demo_dir" 5 "$logs/installed" || return 1
  echo "ok: apt installed both packages, and the installed arm64 demo played 5 s and ended with status 0 on SIGTERM"
  dpkg -r kivurel:arm64 > /dev/null
}

# A directory with nothing in it but the arm64 C and C++ runtime (the files
# of libc6, libgcc-s1 and libstdc++6 for arm64) and qemu: programs run there
# through unshare --root find no other library.
bare="$work/bare"
archive_name=""
bare_directory() {
  mkdir -p "$bare/usr/lib" "$bare/opt"
  ln -s usr/lib "$bare/lib"
  local package path
  for package in libc6:arm64 libgcc-s1:arm64 libstdc++6:arm64; do
    dpkg -L "$package" | while IFS= read -r path; do
      [ -d "$path" ] || echo "${path#/}"
    done
  done > "$logs/runtime-files"
  tar -C / -cf - -T "$logs/runtime-files" | tar -C "$bare" --keep-directory-symlink -xf - || return 1
  cp "$(command -v qemu-aarch64-static)" "$bare/qemu-aarch64-static"
  tar -xzf "$archive" -C "$bare/opt" || return 1
  archive_name="$(basename "$archive" .tar.gz)"
  [ -d "$bare/opt/$archive_name" ] || { ls "$bare/opt"; echo "FAILED: the archive does not unpack into $archive_name"; return 1; }
  archive_packages_listed "$bare/opt/$archive_name" arm64
}
in_bare() {
  unshare --root="$bare" "$@"
}

# Every library of every binary in the archive, as the arm64 loader finds it
# there: in the archive (lib/fallback for the desktop's own libraries, which
# a bare system lacks) or the arm64 runtime.
loader_finds_libraries() {
  local file binaries=0
  while IFS= read -r -d '' file; do
    [ "$(od -A n -t x1 -N 4 "$file" | tr -d ' ')" = 7f454c46 ] || continue
    binaries=$((binaries + 1))
    echo "== ${file#"$bare"}"
    in_bare /qemu-aarch64-static /lib/ld-linux-aarch64.so.1 --list "${file#"$bare"}" 2>&1 ||
      echo "!! the loader ended with status $?"
  done < <(find "$bare/opt/$archive_name" -type f -print0 | sort -z) > "$logs/loader.log"
  if grep -q ' not found\|^!! ' "$logs/loader.log"; then
    grep '^== \| not found\|^!! ' "$logs/loader.log" | grep -B1 -v '^== ' | head -40
    echo "FAILED: the arm64 loader does not find every library"
    return 1
  fi
  [ "$binaries" -ge 30 ] || { echo "FAILED: only $binaries binaries in the archive"; return 1; }
  echo "ok: the arm64 loader finds every library of the archive's $binaries binaries in a bare directory"
}

# plays_then_ends DATA_DIR SECONDS LOG: the demo started as demo_pid reads
# its data in DATA_DIR (as this machine sees it) and uses CPU time since (it
# is drawing), plays SECONDS more, watched all along, and then SIGTERM ends it
# with status 0 and nothing on LOG.out or LOG.err.
plays_then_ends() {
  local data_dir="$1" seconds="$2" log="$3"
  local needed
  needed="$(data_bytes "$data_dir")"
  local deadline=$((SECONDS + 300)) loaded="" ticks_loaded=""
  while kill -0 "$demo_pid" 2> /dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    if [ -z "$loaded" ]; then
      if [ "$(sed -n 's/^rchar: //p' "/proc/$demo_pid/io" 2> /dev/null)" -ge "$needed" ] 2> /dev/null; then
        loaded=$SECONDS
        ticks_loaded="$(cpu_ticks "$demo_pid")"
      fi
    elif [ "$(cpu_ticks "$demo_pid")" -ge $((ticks_loaded + 10)) ]; then
      break
    fi
    sleep 0.1
  done
  [ -n "$loaded" ] || { cat "$log.out" "$log.err"; echo "FAILED: the demo did not read its data within 300 s"; return 1; }
  echo "the demo read its data and draws; it plays $seconds s"
  # Watched all along: an end while it plays is told at once, and it must
  # go on drawing (its CPU time growing) to the end.
  local play_end=$((SECONDS + seconds)) ticks_before
  ticks_before="$(cpu_ticks "$demo_pid")"
  while [ "$SECONDS" -lt "$play_end" ]; do
    kill -0 "$demo_pid" 2> /dev/null || {
      wait "$demo_pid"
      echo "FAILED: the demo ended with status $? while it played:"; cat "$log.out" "$log.err"; return 1
    }
    sleep 0.1
  done
  [ "$(cpu_ticks "$demo_pid")" -gt "$ticks_before" ] || { echo "FAILED: the demo stopped drawing while it played"; return 1; }
  kill -TERM "$demo_pid"
  local status
  for _ in $(seq 300); do kill -0 "$demo_pid" 2> /dev/null || break; sleep 0.1; done
  kill -0 "$demo_pid" 2> /dev/null && { echo "FAILED: the demo did not end within 30 s of SIGTERM"; return 1; }
  wait "$demo_pid"
  status=$?
  demo_pid=""
  [ "$status" -eq 0 ] || { cat "$log.out" "$log.err"; echo "FAILED: status $status on SIGTERM"; return 1; }
  if [ -s "$log.out" ] || [ -s "$log.err" ]; then
    cat "$log.out" "$log.err"
    echo "FAILED: the demo printed something"
    return 1
  fi
}

# The archive's demo itself (the kivurel command is a shell script, and the
# bare directory has no shell) in its data directory, for 20 s.
demo_plays() {
  local data_dir="/opt/$archive_name/share/kivurel"
  # unshare and then qemu take the place of the process started here, so
  # demo_pid is the demo's: its reads, its CPU time, its signals.
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    unshare --root="$bare" --wd="$data_dir" /qemu-aarch64-static "/opt/$archive_name/libexec/kivurel/kivurel" \
    > "$logs/demo.out" 2> "$logs/demo.err" &
  demo_pid=$!
  plays_then_ends "$bare$data_dir" 20 "$logs/demo" || return 1
  echo "ok: the arm64 demo played 20 s in the bare directory and ended with status 0 on SIGTERM"
}

# Frame and sound hashes of the whole timeline, and its sound, from the
# native capture tool and from the archive's arm64 kivurel-capture (run
# side by side); every frame must be the same, the sound within one step.
timelines_match() {
  "$native_build/tools/capture/kivurel_capture" --data "$native_build/data" --hashes "$work/native.txt" \
    --raw-sound "$work/native.raw" > "$logs/native-capture.log" 2>&1 &
  local native_pid=$!
  in_bare /qemu-aarch64-static "/opt/$archive_name/bin/kivurel-capture" --hashes /arm64.txt --raw-sound /arm64.raw \
    > "$logs/arm64-capture.log" 2>&1 || { tail -20 "$logs/arm64-capture.log"; echo "FAILED: the arm64 capture"; return 1; }
  wait "$native_pid" || { tail -20 "$logs/native-capture.log"; echo "FAILED: the native capture"; return 1; }
  local frames arm64_frames
  frames="$(wc -l < "$work/native.txt")"
  arm64_frames="$(wc -l < "$bare/arm64.txt")"
  [ "$frames" -ge 11000 ] || { echo "FAILED: only $frames frames; the whole timeline has more than 11,000"; return 1; }
  [ "$arm64_frames" -eq "$frames" ] || { echo "FAILED: $arm64_frames arm64 frames, $frames native ones"; return 1; }
  paste -d ' ' "$work/native.txt" "$bare/arm64.txt" > "$work/both.txt"
  local differ
  differ="$(awk '$1 != $4 || $2 != $5' "$work/both.txt" | wc -l)"
  if [ "$differ" -ne 0 ]; then
    echo "FAILED: $differ of $frames frames differ between arm64 and amd64; the first" \
         "(time, frame hash, sound hash; amd64, then arm64):"
    awk '$1 != $4 || $2 != $5' "$work/both.txt" | head -10
    return 1
  fi
  echo "ok: all $frames frames of the timeline are the same on arm64 and amd64"
  "$native_build/tools/sound_diff/kivurel_sound_diff" "$work/native.raw" "$bare/arm64.raw" ||
    { echo "FAILED: the arm64 sound is more than one step from the amd64 sound"; return 1; }
  echo "ok: the arm64 sound is within one step of the amd64 sound"
}

step "the arm64 packages and qemu" arm64_packages
step "package.sh --arch arm64, twice" release_files
step "lintian, dependencies and hardening of the arm64 package" package_checked
step "apt installs both packages; the installed demo plays under qemu" packages_install
if [ -n "$archive" ]; then
  step "the archive in a bare arm64 directory" bare_directory
  step "the arm64 loader under qemu finds every library there" loader_finds_libraries
  step "the arm64 demo plays there under qemu (dummy drivers)" demo_plays
  step "the whole timeline: arm64 under qemu against amd64" timelines_match
else
  echo "NOT CHECKED: the arm64 archive in a bare directory, its libraries, its play and its timeline under qemu:" \
       "this build packs no archive (see above)"
fi
print_timings
