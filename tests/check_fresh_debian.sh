#!/bin/bash
# The README's commands, run as a newcomer runs them on a machine that has
# nothing yet: a minimal Debian root (debootstrap --variant=minbase, from
# the mirror this machine's apt uses) of the release given, Debian 12
# (bookworm, the default) or Debian 13 (trixie), with a clone of this
# checkout in it.
#   ./play.sh     installs, builds and plays (SDL's dummy drivers): the demo
#                 must still be playing 20 s after it starts, and end with
#                 status 0 on SIGTERM
#   the test packages, installed as ./test.sh installs them (the tests
#                 themselves run on this machine, the same release, with
#                 the same list)
#   ./package.sh  writes the Debian packages (dpkg-buildpackage) and, where
#                 the release's build can keep the archive's glibc promise,
#                 the release archive
# Then the release archive, unpacked into a second copy of the minimal root
# with no package added, must play there the same way; and with only xvfb and
# openbox added, play in a real X window that fills the screen. Last, apt
# installs both packages in a third copy, and the installed demo plays.
#
# On a release that is not this machine's (Debian 13 here), beside those:
#   ./test.sh     every test, none skipped: the
#                 sanitizers, the release checks and the desktops with their
#                 screenshots are judged by that release's own tools
#   ./capture.sh  writes a video (of the first seconds)
#   the pictures and music it generated, against this machine's build's
#   (tests/check_art_releases.sh, with the build of KIVUREL_BINARY or build/)
# And where the release's build packs no archive (Debian 13's would need a
# newer glibc than the archives promise), the README's way to them there:
#   scripts/archives_from_debian12.sh  packs them in a Debian 12 made there;
#   that archive plays in the bare root in place of one packed there, and
#   Debian 12's packages install with apt in a fourth copy and play
#
# A machine that has every package already cannot show a missing install
# step; this can. Debian 12's takes about seven minutes on fifteen cores,
# Debian 13's about 28 (twenty of them its ./test.sh), too long for
# ./test.sh: CI runs it after ./test.sh (.ci/run). Root only (debootstrap, chroot, mounts): elsewhere, or where
# the Debian archive cannot be reached, it skips with status 77. It prints
# how long each step took.
#
#   check_fresh_debian.sh [bookworm|trixie]
#   KIVUREL_FRESH_DIR       where the roots are made (default /var/tmp);
#                           they are removed at the end
#   KIVUREL_FRESH_PRISTINE  a minimal root of that release made before,
#                           copied instead of running debootstrap (for
#                           working on this check)
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
# shellcheck source=tests/release_support.sh
source "$here/release_support.sh"
# shellcheck source=tests/x11_support.sh
source "$here/x11_support.sh"

skip() {
  echo "SKIPPED: $*"
  exit 77
}
unset DISPLAY   # set again for the X window's check only
release="${1:-bookworm}"
case "$release" in
  bookworm) release_name="Debian 12" ;;
  trixie) release_name="Debian 13" ;;
  *) echo "usage: check_fresh_debian.sh [bookworm|trixie]" >&2; exit 2 ;;
esac
# shellcheck source=/dev/null
host_release="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
[ "$(id -u)" -eq 0 ] || skip "making and entering a Debian root needs root (debootstrap, chroot, mounts)"
for tool in debootstrap chroot git xwininfo xmessage; do
  command -v "$tool" > /dev/null || skip "$tool is missing (scripts/setup.sh's TEST_PACKAGES install it)"
done

# The mirror of this machine's release in its apt sources, one-line or
# deb822: the roots of either release come from the same archive.
host_mirror() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    awk -v release="$host_release" '$1 == "deb" { sub(/\[[^]]*\] */, ""); if ($3 == release) { print $2; exit } }' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk -v release="$host_release" 'BEGIN { RS = "" }
         /(^|\n)Types:[^\n]*deb( |\n|$)/ && $0 ~ "(^|\n)Suites:[^\n]* " release "( |\n|$)" {
           match($0, /URIs: *[^ \n]+/); uri = substr($0, RSTART, RLENGTH); sub(/URIs: */, "", uri)
           print uri; exit }' "$file"
  done
}
mirror="$(host_mirror | head -1)"
mirror="${mirror:-http://deb.debian.org/debian}"
mirror="${mirror%/}"

work="$(mktemp -d "${KIVUREL_FRESH_DIR:-/var/tmp}/kivurel-fresh-XXXXXX")"
logs="$work/logs"
mkdir "$logs"
mounted=()

# Every way out stops what still runs in a root, unmounts what was mounted
# (the last first) and removes the roots.
stop_root_processes() {
  local process
  for process in /proc/[0-9]*; do
    [[ "$(readlink "$process/root" 2> /dev/null)" == "$work"/* ]] && kill -KILL "${process#/proc/}" 2> /dev/null
  done
  return 0
}
clean_up() {
  local mount_point
  stop_root_processes
  for mount_point in "${mounted[@]}"; do
    umount "$mount_point" 2> /dev/null || umount --lazy "$mount_point"
  done
  mounted=()
  if findmnt --list --noheadings -o TARGET | grep -q "^$work/"; then
    echo "clean-up: something is still mounted under $work; left in place"
  else
    rm -rf "$work"
  fi
}
trap clean_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Times each step: `step NAME COMMAND [ARG]...`; a failed step ends the check.
# shellcheck source=tests/step_timing.sh
source "$here/step_timing.sh"

reach_archive() {
  timeout 120 /usr/lib/apt/apt-helper download-file "$mirror/dists/$release/InRelease" "$work/InRelease" \
    > "$logs/reach.log" 2>&1
}
reach_archive || { cat "$logs/reach.log"; skip "the Debian archive at $mirror cannot be reached"; }
echo "mirror: $mirror"

pristine="$work/pristine"
make_pristine() {
  if [ -n "${KIVUREL_FRESH_PRISTINE:-}" ]; then
    cp -a "$KIVUREL_FRESH_PRISTINE" "$pristine"
    return
  fi
  nice debootstrap --variant=minbase "$release" "$pristine" "$mirror" > "$logs/debootstrap.log" 2>&1 ||
    { tail -20 "$logs/debootstrap.log"; return 1; }
}

# A copy of the minimal root that apt works in as it does here (the same
# sources, of the root's release, and settings, this machine's name server),
# with its own terminals and shared memory.
new_root() {
  local new="$1"
  cp -a "$pristine" "$new"
  cp /etc/resolv.conf "$new/etc/resolv.conf"
  rm -f "$new/etc/apt/sources.list"   # debootstrap's, in place of this machine's
  [ ! -f /etc/apt/sources.list ] || cp /etc/apt/sources.list "$new/etc/apt/sources.list"
  cp -a /etc/apt/sources.list.d/. "$new/etc/apt/sources.list.d/"
  [ "$release" = "$host_release" ] || release_sources "$new"
  local_apt_settings "$new/etc/apt/apt.conf.d"
  cp -a /etc/apt/trusted.gpg.d/. "$new/etc/apt/trusted.gpg.d/"
  ln -sf pts/ptmx "$new/dev/ptmx"
  mount_in proc proc "$new/proc" nosuid,nodev,noexec &&
    mount_in sysfs sysfs "$new/sys" ro,nosuid,nodev,noexec &&
    mount_in devpts devpts "$new/dev/pts" newinstance,ptmxmode=0666,mode=620 &&
    mount_in tmpfs shm "$new/dev/shm" mode=1777,nosuid,nodev
}
# This machine's own apt settings, not those a package installed here: a
# package's file of another release (appstream's, say) would stop dpkg at
# its configuration file in the root.
local_apt_settings() {
  local file
  for file in /etc/apt/apt.conf.d/*; do
    dpkg -S "$file" > /dev/null 2>&1 || cp -a "$file" "$1/"
  done
}
# This machine's Debian sources (the release, its updates and its security
# suite) name the root's release instead.
release_sources() {
  local file
  for file in "$1/etc/apt/sources.list" "$1"/etc/apt/sources.list.d/*.list "$1"/etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && sed -i -E "s/\\b$host_release(-updates|-security|-backports)?\\b/$release\\1/g" "$file"
  done
  return 0
}
mount_in() {
  mount -t "$1" -o "$4" "$2" "$3" || return 1
  mounted=("$3" "${mounted[@]}")
}

# exec_in_root ROOT COMMAND: becomes the shell COMMAND, run as root's login
# would, in ROOT's copy of the checkout (or in /root where there is none).
# Called in a subshell: its process is then the command's.
exec_in_root() {
  exec chroot "$1" /usr/bin/env -i HOME=/root USER=root LOGNAME=root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /root/kivurel 2> /dev/null || cd /root; $2"
}

# in_root ROOT LOG COMMAND: runs COMMAND there with its output in LOG, and
# waits for it in a way a signal to this check cuts short.
in_root() {
  (exec_in_root "$1" "$3") > "$2" 2>&1 &
  wait $!
}

# plays PID DEMO DATA_DIR LOG WAIT: PID (the demo, or a launcher that runs
# it) must start the binary DEMO within WAIT seconds, read its data from
# DATA_DIR and go on drawing frames until 20 s after it started; then
# SIGTERM must end it with status 0.
plays() {
  local pid="$1" demo="$2" data_dir="$3" log="$4" deadline=$((SECONDS + $5)) shown=""
  local process=""
  while [ -z "$process" ] && kill -0 "$pid" 2> /dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    process="$(demo_process "$pid" "$demo")"
    [ -n "$process" ] || sleep 0.5
  done
  if [ -z "$process" ]; then
    tail -30 "$log"
    kill -TERM "$pid" 2> /dev/null
    echo "FAILED: the demo did not start (see above)"
    return 1
  fi
  local started=$SECONDS ticks_at_10=""
  echo "the demo started; it must be playing 20 s from now"
  while running "$process" && [ $((SECONDS - started)) -lt 20 ]; do
    [ -n "$ticks_at_10" ] || [ $((SECONDS - started)) -lt 10 ] || ticks_at_10="$(cpu_ticks "$process")"
    [ -n "$shown" ] || [ -z "${DISPLAY:-}" ] || ! xwininfo -name "$caption" > /dev/null 2>&1 || shown=yes
    sleep 0.5
  done
  local read_bytes ticks_now
  read_bytes="$(sed -n 's/^rchar: //p' "/proc/$process/io" 2> /dev/null)"
  ticks_now="$(cpu_ticks "$process")"
  if ! running "$process"; then
    wait "$pid"
    echo "status $?; output:"
    tail -30 "$log"
    echo "FAILED: the demo ended before it had played 20 s"
    return 1
  fi
  if [ -n "${DISPLAY:-}" ]; then
    [ -n "$shown" ] || wait_for 60 "the demo's window" xwininfo -name "$caption" ||
      { xwininfo -root -tree | head -20; echo "FAILED: no window named \"$caption\""; return 1; }
    window_covers_screen || { echo "FAILED: the window is $(geometry -name "$caption"), the screen $(geometry -root)"; return 1; }
    echo "ok: its window fills the screen: $(geometry -name "$caption")"
  fi
  kill -TERM "$pid"
  wait "$pid"
  local status=$?
  [ "${read_bytes:-0}" -ge "$(data_bytes "$data_dir")" ] ||
    { echo "FAILED: the demo read ${read_bytes:-0} bytes, less than its data"; return 1; }
  [ "${ticks_now:-0}" -gt "${ticks_at_10:-0}" ] ||
    { echo "FAILED: the demo used no CPU time between 10 s and 20 s: it stopped drawing"; return 1; }
  [ "$status" -eq 0 ] || { tail -30 "$log"; echo "FAILED: SIGTERM ended the demo with status $status"; return 1; }
  echo "ok: the demo played 20 s and ended with status 0 on SIGTERM"
}

build_root="$work/build-root"
checkout="$build_root/root/kivurel"
copy_checkout() {
  git clone --quiet --no-checkout "$root" "$checkout" &&
    git -C "$checkout" checkout --quiet --detach "$(git -C "$root" rev-parse HEAD)"
}

build_root_ready() {
  new_root "$build_root" && copy_checkout
}

# shellcheck disable=SC2317  # run through step
play() {
  (exec_in_root "$build_root" "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec ./play.sh") > "$logs/play.log" 2>&1 &
  plays $! "$checkout/build/kivurel" "$checkout/build/data" "$logs/play.log" 2700
}

# The install line of ./test.sh.
test_packages() {
  # shellcheck disable=SC2016  # expanded in the root
  in_root "$build_root" "$logs/test-packages.log" \
    'source scripts/setup.sh && install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"' || { tail -30 "$logs/test-packages.log"; return 1; }
}

package() {
  in_root "$build_root" "$logs/package.log" ./package.sh || { tail -30 "$logs/package.log"; return 1; }
  local version
  version="$(dpkg-parsechangelog -l "$checkout/debian/changelog" -S Version)"
  grep -q "dpkg-buildpackage -b" "$logs/package.log" || { cat "$logs/package.log"; echo "FAILED: no dpkg-buildpackage"; return 1; }
  debs=("$checkout/dist/kivurel_${version}_amd64.deb" "$checkout/dist/kivurel-data_${version}_all.deb")
  archive_name="kivurel-$version-linux-x86_64"
  archive="$checkout/dist/$archive_name.tar.gz"
  { [ -s "${debs[0]}" ] && [ -s "${debs[1]}" ]; } ||
    { ls -l "$checkout/dist"; echo "FAILED: the packages are missing"; return 1; }
  ls -l "${debs[@]}"
  if [ -s "$archive" ]; then
    ls -l "$archive"
    return
  fi
  # A release whose build would break the archive's glibc promise packs
  # none, and says so; the other release's archive is played instead.
  grep -q "$no_archive_notice" "$logs/package.log" ||
    { cat "$logs/package.log"; echo "FAILED: no release archive, and ./package.sh did not say why"; return 1; }
  grep "$no_archive_notice" "$logs/package.log"
  [ "$release" != "$host_release" ] || { echo "FAILED: this machine's release packs no archive"; return 1; }
}

# The README's way to the archives from a release that packs none: a Debian
# 12 made there with debootstrap packs them. Its archive is played below, and
# its packages are installed there too.
archives_from_debian12() {
  in_root "$build_root" "$logs/archives.log" scripts/archives_from_debian12.sh ||
    { tail -30 "$logs/archives.log"; return 1; }
  other_release_dir="$checkout/dist/debian12"
  archive="$other_release_dir/$archive_name.tar.gz"
  [ -s "$archive" ] || { ls -l "$other_release_dir"; echo "FAILED: no archive in $other_release_dir"; return 1; }
  ls -l "$other_release_dir"
}

# ./test.sh, every test of it: on another release than this machine's, the
# sanitizers, the release checks and the desktops are judged by that
# release's own tools and compositors. None may be skipped.
all_tests() {
  in_root "$build_root" "$logs/test.log" ./test.sh
  local status=$?
  grep 'tests passed, ' "$logs/test.log"
  sed -n '/^The following tests/,$p' "$logs/test.log"
  [ "$status" -eq 0 ] || { tail -150 "$logs/test.log"; return 1; }
  ! grep -q '\*\*\*Skipped\|\*\*\*Not Run' "$logs/test.log" || { echo "FAILED: a test was skipped there"; return 1; }
}

# The pictures and music generated there are this machine's build's art,
# whatever each release's libraries round otherwise.
same_art() {
  local native_data
  native_data="$(dirname "${KIVUREL_BINARY:-$root/build/kivurel}")/data"
  bash "$here/check_art_releases.sh" "$native_data" "$checkout/build/data"
}

# The README's "Make a video", for the first seconds: the video has them.
capture_video() {
  in_root "$build_root" "$logs/capture.log" "./capture.sh --to 4 -o /root/first-seconds.mp4" ||
    { tail -30 "$logs/capture.log"; return 1; }
  local seconds
  seconds="$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$build_root/root/first-seconds.mp4")"
  awk -v s="$seconds" 'BEGIN { exit !(s >= 3.9 && s <= 4.2) }' ||
    { echo "FAILED: the video lasts ${seconds:-nothing}, not 4 s"; return 1; }
  echo "ok: ./capture.sh wrote 4 s of video ($seconds s)"
}


# The archive unpacked in /opt of a root that only ran debootstrap.
bare_root="$work/bare-root"
unpack_archive() {
  new_root "$bare_root" && tar -xzf "$archive" -C "$bare_root/opt"
}
# Where the system has no desktop, every library of every binary in the
# archive is found: in the archive, or glibc and what debootstrap installs.
archive_libraries_found() {
  # shellcheck disable=SC2016  # expanded in the root
  in_root "$bare_root" "$logs/archive-ldd.log" \
    'find /opt -type f -print0 | while IFS= read -r -d "" f; do
       [ "$(od -A n -t x1 -N 4 "$f" | tr -d " ")" = 7f454c46 ] || continue
       echo "== $f"; ldd "$f"; done' || { tail -20 "$logs/archive-ldd.log"; return 1; }
  local binaries
  binaries="$(grep -c '^== ' "$logs/archive-ldd.log")"
  if grep -B30 'not found' "$logs/archive-ldd.log" | grep '^== \|not found'; then
    echo "FAILED: libraries not found"
    return 1
  fi
  [ "$binaries" -ge 30 ] || { echo "FAILED: only $binaries binaries in the archive"; return 1; }
  echo "ok: ldd finds every library of the archive's $binaries binaries"
}

archive_plays() {
  (exec_in_root "$bare_root" "cd /opt && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec ./$archive_name/kivurel") \
    > "$logs/archive.log" 2>&1 &
  plays $! "$bare_root/opt/$archive_name/libexec/kivurel/kivurel" "$bare_root/opt/$archive_name/share/kivurel" \
    "$logs/archive.log" 120
}

add_x() {
  in_root "$bare_root" "$logs/add-x.log" \
    "apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends xvfb openbox" || { tail -30 "$logs/add-x.log"; return 1; }
}
# A display number free on this machine: the root shares its abstract sockets.
free_display() {
  local number
  for number in $(seq 57 99); do
    [ -e "/tmp/.X11-unix/X$number" ] || grep -q "@/tmp/.X11-unix/X$number\$" /proc/net/unix || { echo "$number"; return; }
  done
}
# openbox announces itself before it manages windows, and a window mapped in
# between is never shown (SDL then waits for it forever): a small window of
# ours, mapped afresh until openbox takes it, must be managed first.
openbox_manages_windows() {
  local deadline=$((SECONDS + 60)) probe managed
  while [ "$SECONDS" -lt "$deadline" ]; do
    xmessage -name kivurel-probe probe > /dev/null 2>&1 &
    probe=$!
    wait_for 3 "openbox to manage a window" sh -c 'xprop -root _NET_CLIENT_LIST | grep -q 0x' > /dev/null
    managed=$?
    kill "$probe" 2> /dev/null
    wait "$probe" 2> /dev/null
    [ "$managed" -ne 0 ] || return 0
  done
  echo "openbox did not manage a window within 60 s"
  return 1
}

# Xvfb and openbox in the root; the checks look at its screen from here.
archive_plays_in_x() {
  local number x_server window_manager
  number="$(free_display)"
  export DISPLAY=":$number"
  # -noreset: without it the server resets when its last client leaves, and
  # drops a client that connects meanwhile; openbox, connecting just after the
  # probe below leaves, was dropped that way once in CI ("Failed to open the
  # display").
  (exec_in_root "$bare_root" "exec Xvfb :$number -screen 0 1280x800x24 -nolisten tcp -noreset") > "$logs/xvfb.log" 2>&1 &
  x_server=$!
  wait_for 60 "Xvfb" xwininfo -root || { cat "$logs/xvfb.log"; return 1; }
  (exec_in_root "$bare_root" "DISPLAY=:$number exec openbox --sm-disable") > "$logs/openbox.log" 2>&1 &
  window_manager=$!
  openbox_manages_windows || {
    echo "-- Xvfb's output:"; cat "$logs/xvfb.log"; echo "-- openbox's output:"; cat "$logs/openbox.log"
    return 1
  }
  (exec_in_root "$bare_root" "cd /opt && DISPLAY=:$number SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec ./$archive_name/kivurel") \
    > "$logs/archive-x.log" 2>&1 &
  plays $! "$bare_root/opt/$archive_name/libexec/kivurel/kivurel" "$bare_root/opt/$archive_name/share/kivurel" \
    "$logs/archive-x.log" 120
  local status=$?
  unset DISPLAY
  kill -TERM "$window_manager" "$x_server"
  wait "$window_manager" "$x_server" 2> /dev/null
  return $status
}

# packages_installed ROOT DEB...: the README's install command in a new copy
# of the minimal root: apt brings in what the packages depend on.
packages_installed() {
  local new="$1" name
  name="$(basename "$1")"
  shift
  new_root "$new" && cp "$@" "$new/root/" || return 1
  # shellcheck disable=SC2016  # expanded in the root
  in_root "$new" "$logs/$name-apt.log" \
    'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q /root/kivurel_*.deb /root/kivurel-data_*.deb' ||
    { tail -30 "$logs/$name-apt.log"; return 1; }
}
# installed_plays ROOT: the demo installed there plays.
installed_plays() {
  local name
  name="$(basename "$1")"
  (exec_in_root "$1" "cd /tmp && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec kivurel") > "$logs/$name-plays.log" 2>&1 &
  plays $! "$1/usr/libexec/kivurel/kivurel" "$1/usr/share/kivurel" "$logs/$name-plays.log" 120
}
# Debian 12's packages, made on the way to its archives.
debian12_packages() {
  local version
  version="$(dpkg-parsechangelog -l "$checkout/debian/changelog" -S Version)"
  echo "$other_release_dir/kivurel_${version}_amd64.deb" "$other_release_dir/kivurel-data_${version}_all.deb"
}

no_archive_notice="NO RELEASE ARCHIVE"
other_release_dir=""
step "a minimal $release_name root (debootstrap minbase)" make_pristine
step "a copy of it with this checkout cloned in" build_root_ready
step "./play.sh: packages, build, data, 20 s of the demo" play
step "the test packages, as ./test.sh installs them" test_packages
if [ "$release" != "$host_release" ]; then
  step "./test.sh: every test, none skipped" all_tests
  step "./capture.sh, the first 4 s" capture_video
  step "its pictures and music against this machine's build's" same_art
fi
step "./package.sh" package
[ -s "$archive" ] || step "scripts/archives_from_debian12.sh: the archives from Debian 12" archives_from_debian12
step "the archive in a root with no package added" unpack_archive
step "ldd of the archive's binaries there" archive_libraries_found
step "the archive plays there (dummy drivers)" archive_plays
step "xvfb and openbox added" add_x
step "the archive plays in a real X window" archive_plays_in_x
step "apt installs both packages in a third copy of the minimal root" packages_installed "$work/install-root" "${debs[@]}"
step "the installed demo plays there (dummy drivers)" installed_plays "$work/install-root"
if [ -n "$other_release_dir" ]; then
  read -r -a debian12_debs <<< "$(debian12_packages)"
  step "apt installs Debian 12's packages in a fourth copy" packages_installed "$work/debian12-packages-root" "${debian12_debs[@]}"
  step "they play there (dummy drivers)" installed_plays "$work/debian12-packages-root"
fi
print_timings
if [ "$release" = "$host_release" ]; then
  echo "ok: from nothing on $release_name, ./play.sh plays, the test packages install, ./package.sh packs, the archive plays and the packages install and play"
else
  echo "ok: from nothing on $release_name, ./play.sh plays, ./test.sh passes whole, ./capture.sh writes its video, the art is" \
       "this machine's, ./package.sh packs, the archive plays and the packages of both releases install and play"
fi
