#!/bin/bash
# ThreadSanitizer over the places where the demo's thread meets the sound
# layer's (audio callback, stream decoder, end notice, level meter) and the
# picture decoding workers: the whole timeline on the virtual clock with the
# audio device running, the demo itself in real time on a track that ends
# after a second, and two start-ups that fail while pictures are decoding. Any
# report fails the check. Builds its own directory next to the main build.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/script_common.sh"
build="$(dirname "$binary")/tsan"
work="$(mktemp -d "${TMPDIR:-/tmp}/kivurel-tsan-XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "== thread sanitizer build in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVUREL_SANITIZERS=thread \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)" --target kivurel_sanitize_timeline kivurel >"$work/build.log" 2>&1 ||
  { tail -50 "$work/build.log"; exit 1; }

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export TSAN_OPTIONS="halt_on_error=1:exitcode=96:second_deadlock_stack=1:suppressions=$here/sanitizer/tsan.supp"
failures=0

status=0
"$build/tests/sanitizer/kivurel_sanitize_timeline" "$data" steady >"$work/timeline.log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || grep -q "ThreadSanitizer" "$work/timeline.log"; then
  failures=$((failures + 1))
  echo "FAIL timeline (status $status):"
  cat "$work/timeline.log"
else
  echo "ok   timeline/$(grep -E '^steady: ' "$work/timeline.log")"
fi

cut="$work/cut"
cut_track "$cut"
# Stopped once it has noticed the end of the track (or after a minute).
run_demo_until "$build/kivurel" "$cut" "$work/demo.out" "$work/demo.err" 60 "$cut_track_notice"
status=$demo_status
if [ "$status" -ne 0 ] || grep -q "ThreadSanitizer" "$work/demo.err" ||
   [ "$(cat "$work/demo.out"; echo x)" != "$(printf '%b' "$cut_track_notice"; echo x)" ]; then
  failures=$((failures + 1))
  echo "FAIL demo on a one-second track (status $status):"
  cat "$work/demo.out" "$work/demo.err"
else
  echo "ok   demo on a one-second track: the end noticed once, status 0"
fi

# Start-ups that fail while the pictures are being decoded on worker
# threads: pictures that do not load (the catalogue's first and last among
# them), and no music, where the workers are stopped before any is taken.
failed_startup() {
  local name="$1" dir="$2" expected="$3" status=0
  (cd "$dir" && exec timeout 120 "$build/kivurel") >"$work/$name.out" 2>"$work/$name.err" || status=$?
  if [ "$status" -ne 1 ] || grep -q "ThreadSanitizer" "$work/$name.err" ||
     [ "$(cat "$work/$name.out"; echo x)" != "$(printf '%b' "$expected"; echo x)" ]; then
    failures=$((failures + 1))
    echo "FAIL $name (status $status):"
    cat "$work/$name.out" "$work/$name.err"
  else
    echo "ok   $name: reported, status 1"
  fi
}
broken="$work/broken"
broken_pictures "$broken"
failed_startup broken-pictures "$broken" "$broken_pictures_report"
nomusic="$work/nomusic"
mkdir -p "$nomusic"
ln -s "$data/GFX" "$nomusic/GFX"
failed_startup no-music "$nomusic" "Error!\nFile Not Found\n"

echo "== thread sanitizer: 4 runs, $failures with findings"
[ "$failures" -eq 0 ]
