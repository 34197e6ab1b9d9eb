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
