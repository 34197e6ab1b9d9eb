# shellcheck shell=bash
# Shared by the install, package and archive checks (sourced, not run).

fail() {
  echo "FAILED: $*"
  exit 1
}

# Bytes the demo must read at start-up: its music and every picture.
data_bytes() {
  find "$1" -type f \( -name '*.png' -o -name '*.mp3' \) -printf '%s\n' | awk '{n += $1} END {print n + 0}'
}

# CPU time of a process so far, in clock ticks.
cpu_ticks() {
  awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null
}

# The process of PID or among its children that runs BINARY: the launcher
# becomes the demo from a terminal, and runs it as its child otherwise.
demo_process() {
  local pid
  for pid in "$1" $(pgrep -P "$1"); do
    [ "$(readlink "/proc/$pid/exe")" = "$2" ] && echo "$pid" && return
  done
}

# Runs LAUNCHER (a path, or a name on PATH) headless from a directory of no
# importance and checks that it starts the demo binary EXPECTED_BINARY in
# DATA_DIR, that the demo reads all its data and then goes on drawing frames
# (for PLAY_SECONDS more, watched all along, when given), and that SIGTERM to
# the launcher ends it with status 0 and no output, as Escape would.
demo_runs() {
  local launcher="$1" data_dir expected_binary play_seconds="${4:-0}"
  [[ "$launcher" != */* ]] || launcher="$(realpath --no-symlinks "$launcher")"
  data_dir="$(readlink -f "$2")"
  expected_binary="$(readlink -f "$3")"
  local scratch
  scratch="$(mktemp -d)"
  local needed
  needed="$(data_bytes "$data_dir")"
  (cd "$scratch" && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$launcher" \
     > "$scratch/out" 2> "$scratch/err") &
  local pid=$! demo="" loaded="" ticks_loaded="" deadline=$((SECONDS + 300))
  # Polls (each step a tenth of a second) until the demo has read its data
  # and used CPU time since: it is drawing frames.
  while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    [ -n "$demo" ] || demo="$(demo_process "$pid" "$expected_binary")"
    if [ -z "$loaded" ] && [ -n "$demo" ]; then
      local read_bytes
      read_bytes="$(sed -n 's/^rchar: //p' "/proc/$demo/io" 2>/dev/null)"
      if [ "${read_bytes:-0}" -ge "$needed" ]; then
        loaded=yes
        ticks_loaded="$(cpu_ticks "$demo")"
      fi
    elif [ -n "$loaded" ] && [ "$(cpu_ticks "$demo")" -ge $((ticks_loaded + 10)) ]; then
      break
    fi
    sleep 0.1
  done
  # It goes on playing: an end meanwhile is caught below, and its CPU time
  # must grow.
  local play_end=$((SECONDS + play_seconds)) ticks_before
  ticks_before="$(cpu_ticks "${demo:-$pid}")"
  while [ "$SECONDS" -lt "$play_end" ] && kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
  done
  local cwd exe
  cwd="$(readlink "/proc/${demo:-$pid}/cwd")"
  exe="$(readlink "/proc/${demo:-$pid}/exe")"
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    local early=$?
    echo "output:"; cat "$scratch/out" "$scratch/err"; rm -rf "$scratch"
    fail "$launcher ended by itself with status $early (loaded: ${loaded:-no})"
  fi
  [ "$play_seconds" -eq 0 ] || [ "$(cpu_ticks "${demo:-$pid}")" -gt "${ticks_before:-0}" ] ||
    fail "$launcher: the demo stopped drawing while it played"
  kill -TERM "$pid"
  wait "$pid"
  local status=$?
  local output
  output="$(cat "$scratch/out" "$scratch/err")"
  rm -rf "$scratch"
  [ -n "$loaded" ] || fail "$launcher was not seen loading its data within 300 s (binary $exe)"
  [ "$exe" = "$expected_binary" ] || fail "$launcher ran $exe, not $expected_binary"
  [ "$cwd" = "$data_dir" ] || fail "$launcher ran the demo in $cwd, not in $data_dir"
  [ "$status" -eq 0 ] || fail "$launcher: the demo ended with status $status on SIGTERM: $output"
  [ -z "$output" ] || fail "$launcher: the demo printed: $output"
  echo "ok: $launcher started $exe in $cwd; it loaded its data, drew frames${4:+ for $play_seconds s more} and ended" \
       "with 0 on SIGTERM"
}

# The kivurel-capture on the PATH, from a directory of no importance, finds
# the installed data by itself and writes a still of the logo.
capture_writes_still() {
  local scratch
  scratch="$(mktemp -d)"
  (cd "$scratch" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy kivurel-capture --stills 0.5 --stills-dir shots \
     > capture.log 2>&1) || { cat "$scratch/capture.log"; rm -rf "$scratch"; fail "kivurel-capture --stills 0.5"; }
  local width height
  read -r width height _ < <(png_header "$scratch/shots/still-000.50.png" 2> /dev/null)
  rm -rf "$scratch"
  [ "${width:-0} x ${height:-0}" = "640 x 400" ] || fail "kivurel-capture wrote no 640x400 still"
  echo "ok: kivurel-capture found the installed data by itself and wrote a 640x400 still"
}

# metainfo_matches FILE VERSION: the software centres' description FILE is
# valid (appstreamcli, offline), is named by its id, launches the desktop
# entry of that id (in the applications folder beside its own), and gives
# VERSION as its newest release.
metainfo_matches() {
  local file="$1" version="$2" id report
  [ -f "$file" ] || fail "no metainfo $file"
  report="$(appstreamcli validate --no-net "$file" 2>&1)" || { echo "$report"; fail "appstreamcli rejects $file"; }
  id="$(basename "$file" .metainfo.xml)"
  grep -qF "<id>$id</id>" "$file" || fail "$(basename "$file") does not give $id as its id"
  grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$file" || fail "the metainfo does not launch $id.desktop"
  [ -f "$(dirname "$file")/../applications/$id.desktop" ] || fail "no desktop entry $id.desktop beside the metainfo"
  [ "$(grep -o '<release version="[^"]*"' "$file" | head -1)" = "<release version=\"$version\"" ] ||
    fail "the metainfo's newest release is not $version"
  echo "ok: the metainfo of $id validates, launches $id.desktop and gives the release $version"
}

# archive_packages_listed TOP ARCH: every library in the unpacked archive TOP
# is listed in its lib/PACKAGES with the Debian package it comes from, that
# package's version for ARCH here (one version: a machine with two
# architectures has the package twice) and its licence beside.
archive_packages_listed() {
  local top="$1" arch="$2" file package version
  while IFS=$'\t' read -r file package version; do
    [ -f "$top/$file" ] || fail "lib/PACKAGES lists $file, which is not there"
    [ -s "$top/lib/licenses/$package.copyright" ] || fail "no licence for $file ($package $version)"
    [ "$version" = "$(dpkg-query -W -f='${Version}' "$package:$arch" 2> /dev/null)" ] ||
      fail "lib/PACKAGES gives $file's package $package the version '$version'; $package:$arch here is" \
           "'$(dpkg-query -W -f='${Version}' "$package:$arch" 2>&1)'"
  done < "$top/lib/PACKAGES"
  [ "$(wc -l < "$top/lib/PACKAGES")" -eq "$(find "$top/lib" -name '*.so*' | wc -l)" ] ||
    fail "lib/PACKAGES does not list every library in lib/"
  echo "ok: every library in lib/ is listed in lib/PACKAGES with its $arch package's version and its licence beside it"
}

# Width, height and colour type of a PNG file, from its header.
png_header() {
  od -A n -t u1 -j 16 -N 10 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8, $10}'
}

# newer_than VERSION OTHER: whether VERSION is newer than OTHER (2.38, 2.34).
newer_than() {
  [ "$1" != "$2" ] && [ "$(printf '%s\n' "$1" "$2" | sort -V | tail -1)" = "$1" ]
}

# library_package SONAME ARCH: the Debian package that holds ARCH's library
# SONAME, as dpkg -S names it: the names differ between releases
# (libmpg123-0 in Debian 12, libmpg123-0t64 in Debian 13).
library_package() {
  local triplet dir
  triplet="$(dpkg-architecture -a "$2" -q DEB_HOST_MULTIARCH 2> /dev/null)"
  for dir in "/usr/lib/$triplet" "/lib/$triplet"; do
    dpkg -S "$dir/$1" 2> /dev/null | awk 'NR == 1 {sub(/:.*/, ""); print}' | grep . && return
  done
  return 1
}

# Whether this release's dpkg adds branch protection for ARCH with
# hardening=+all (its "branch" feature, from Debian 13's dpkg on).
dpkg_adds_branch_protection() {
  DEB_HOST_ARCH="$1" DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --query-features hardening 2> /dev/null |
    awk '$0 == "Feature: branch" {branch = 1; next} branch && $0 == "Enabled: yes" {found = 1} /^$/ {branch = 0}
         END {exit !found}'
}

# toolchain_marks_programs ARCH NOTE: whether an empty program, built for
# ARCH with dpkg's hardened flags, carries the property NOTE. The linker
# writes it only when every object linked has it, the C library's start
# files included.
toolchain_marks_programs() {
  local arch="$1" note="$2" scratch cc status=0
  scratch="$(mktemp -d)"
  cc="$(dpkg-architecture -a "$arch" -q DEB_HOST_GNU_TYPE 2> /dev/null)-gcc"
  echo 'int main(void) { return 0; }' > "$scratch/empty.c"
  # shellcheck disable=SC2046  # the flags are words
  "$cc" $(DEB_HOST_ARCH="$arch" DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CFLAGS) \
    $(DEB_HOST_ARCH="$arch" DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS) \
    -o "$scratch/empty" "$scratch/empty.c" > "$scratch/cc.log" 2>&1 || { cat "$scratch/cc.log"; status=2; }
  [ "$status" -ne 0 ] || readelf -n "$scratch/empty" | grep -qF "$note" || status=1
  rm -rf "$scratch"
  return "$status"
}

# entry_marks_checked INSTRUCTIONS ARCH FILE...: nearly every function of
# each FILE (one call frame record each) begins with a landing mark of
# INSTRUCTIONS (an extended regular expression), as the compiler's branch
# protection puts there; a build without has a handful (the C library's).
entry_marks_checked() {
  local instructions="$1" objdump file marks functions
  objdump="$(dpkg-architecture -a "$2" -q DEB_HOST_GNU_TYPE 2> /dev/null)-objdump"
  shift 2
  for file in "$@"; do
    marks="$("$objdump" -d "$file" | grep -cE "[[:space:]]($instructions)([[:space:]]|\$)")"
    functions="$(readelf --debug-dump=frames "$file" 2> /dev/null | grep -c ' FDE ')"
    [ "$functions" -gt 0 ] || fail "${file##*/}: no call frame records to count its functions by"
    [ "$marks" -ge $((functions / 2)) ] ||
      fail "${file##*/}: $marks branch landing marks ($instructions) for $functions functions: not built with branch protection"
    echo "  ${file##*/}: $marks landing marks ($instructions) for $functions functions"
  done
}

# hardening_checked ARCH FILE...: ARCH's binaries FILE... pass hardening-check
# (PIE, stack protector, fortified functions, relro, bind now) and carry the
# branch protection this release's dpkg adds with hardening=+all:
# -fcf-protection on amd64 (hardening-check's "Control flow integrity"),
# -mbranch-protection=standard on arm64 ("Branch Protection"; Debian 13's
# hardening-check asks every binary for it, an amd64 one too, so it is
# waived there). hardening-check reads these from the property note; where
# the toolchain cannot give one to any program (on Debian 13's amd64,
# glibc's Scrt1.o, crti.o and crtn.o carry none), the instructions that
# branch protection puts at each function's entry are counted instead.
hardening_checked() {
  local arch="$1" note own_waiver instructions waivers=() option what=""
  shift
  case "$arch" in
    amd64) note="x86 feature: IBT, SHSTK" own_waiver=--nocfprotection instructions=endbr64 ;;
    arm64) note="AArch64 feature: BTI, PAC" own_waiver=--nobranchprotection instructions='bti|paciasp' ;;
    *) fail "no branch protection is known here for $arch" ;;
  esac
  # Both checks waived, where this release's hardening-check has them; the
  # one of this architecture is then required where dpkg adds it.
  for option in --nocfprotection --nobranchprotection; do
    [[ "$(hardening-check "$option" /dev/null 2>&1)" == *"Unknown option"* ]] || waivers+=("$option")
  done
  if dpkg_adds_branch_protection "$arch"; then
    if toolchain_marks_programs "$arch" "$note"; then
      mapfile -t waivers < <(printf '%s\n' "${waivers[@]}" | grep -vx -- "$own_waiver")
      what=" and branch protection ($note)"
    else
      echo "note: dpkg adds branch protection for $arch, but no $arch program linked here carries its property" \
           "note ($note): the C library's start files have none, so hardening-check cannot see it; counted" \
           "from the instructions instead:"
      entry_marks_checked "$instructions" "$arch" "$@"
      what=" and branch protection (its landing marks, $instructions)"
    fi
  fi
  local report
  report="$(hardening-check "${waivers[@]}" "$@" 2>&1)" || { echo "$report"; fail "hardening-check ${waivers[*]}"; }
  echo "$report" | grep -E 'Control flow|Branch Protection' | sort | uniq -c
  echo "ok: hardening-check ${waivers[*]} passes $# $arch binaries: PIE, stack protector, fortified functions," \
       "relro, bind now$what"
}

# archive_refusal LOG: the glibc and libstdc++ versions ("2.38 3.4.30")
# package.sh's LOG names where it packed no release archive because this
# build's would need newer ones than the archives promise; empty where it
# said nothing of the kind.
archive_refusal() {
  sed -n 's/^make_release.sh: not packed: this build.s archive would need glibc \([0-9.]*\) and GLIBCXX_\([0-9.]*\),.*/\1 \2/p' \
    "$1" | head -1
}

# refusal_is_right GLIBC GLIBCXX: whether either is newer than release.env
# promises (the caller sources release.env).
refusal_is_right() {
  newer_than "$1" "$KIVUREL_OLDEST_GLIBC" || newer_than "$2" "$KIVUREL_OLDEST_GLIBCXX"
}
