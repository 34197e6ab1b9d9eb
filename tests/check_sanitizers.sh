#!/bin/bash
# The whole timeline under AddressSanitizer, UndefinedBehaviorSanitizer
# (float-to-integer overflow included) and LeakSanitizer: six clock
# patterns over the real data, and the steady pattern over two sets of
# damaged pictures that the demo plays on with (wrong sizes and colour
# types, a font without glyphs; every picture a single pixel). Any report
# of a sanitizer fails the check. Builds its own directory next to the
# main build and reuses the main build's data.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/script_common.sh"
build="$(dirname "$binary")/sanitize"
runner="$build/tests/sanitizer/kivurel_sanitize_timeline"
work="$(mktemp -d "${TMPDIR:-/tmp}/kivurel-sanitize-XXXXXX")"
trap 'rm -rf "$work"' EXIT

echo "== sanitizer build in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVUREL_SANITIZERS=address \
  >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)" --target kivurel_sanitize_timeline kivurel >"$work/build.log" 2>&1 ||
  { tail -50 "$work/build.log"; exit 1; }

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:exitcode=99:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=98"
export LSAN_OPTIONS="suppressions=$here/sanitizer/lsan.supp:print_suppressions=0:exitcode=97"

# A PNG made by ffmpeg: name, width:height, pixel format, lavfi source.
make_png() {
  local source="$4=s=64x64"
  [[ "$4" == *=* ]] && source="$4:s=64x64"
  ffmpeg -v error -y -f lavfi -i "$source" -vf "scale=$2" -frames:v 1 -pix_fmt "$3" "$1"
}

# Wrong sizes and colour types: a 17x9 RGBA tunnel frame, a paletted 33x21
# backdrop (also both work surfaces), a grey grid font sheet too small for
# one cell, a 5x5 credits picture, a single-pixel wave frame, and a label
# font whose marker row holds no run.
odd="$work/odd"
linked_data "$odd"
rm -f "$odd"/GFX/{tun1,god,64font,credit,kei3,parafont,ruohis,dron}.png
make_png "$odd/GFX/tun1.png" 17:9 rgba testsrc2
make_png "$odd/GFX/god.png" 33:21 pal8 testsrc2
make_png "$odd/GFX/64font.png" 100:7 gray testsrc2
make_png "$odd/GFX/credit.png" 5:5 rgb24 testsrc2
make_png "$odd/GFX/kei3.png" 1:1 rgba testsrc2
make_png "$odd/GFX/parafont.png" 300:30 rgb24 color=c=white
make_png "$odd/GFX/ruohis.png" 1000:3 pal8 testsrc2
make_png "$odd/GFX/dron.png" 640:400 gray16be testsrc2

# Pictures that do not load.
broken="$work/broken"
broken_pictures "$broken"

# Every picture a single pixel (the font too: no marker row to scan).
tiny="$work/tiny"
mkdir -p "$tiny/GFX"
ln -s "$data/kivurel.mp3" "$tiny/kivurel.mp3"
make_png "$work/one.png" 1:1 rgba testsrc2
for f in "$data"/GFX/*.png; do cp "$work/one.png" "$tiny/GFX/$(basename "$f")"; done

runs=0 failures=0 frames=0
run() {
  local name="$1" dir="$2" pattern="$3" status=0
  local log="$work/$name-$pattern.log"
  "$runner" "$dir" "$pattern" >"$log" 2>&1 || status=$?
  runs=$((runs + 1))
  local line
  line="$(grep -E "^$pattern: [0-9]+ frames" "$log" || true)"
  frames=$((frames + $(echo "$line" | sed -nE 's/^[^:]+: ([0-9]+) frames.*/\1/p' | grep . || echo 0)))
  if [ "$status" -ne 0 ] || grep -qE "Sanitizer|runtime error" "$log"; then
    failures=$((failures + 1))
    echo "FAIL $name/$pattern (status $status):"
    cat "$log"
  else
    echo "ok   $name/$line"
  fi
}

echo "== timelines"
for pattern in steady jittery zero-tiny stalls long-startup wrap; do
  run real "$data" "$pattern"
done
run odd-pictures "$odd" steady
run one-pixel-pictures "$tiny" steady

# The demo itself, in real time with its audio and decoder threads, on
# music that ends early or does not decode, and on odd pictures. A demo that
# is to say something is stopped with SIGTERM once it has said it (or after
# a minute); one that plays on in silence, after it has played for
# `seconds`. Then its status and standard output are checked.
run_demo() {
  local name="$1" dir="$2" seconds="$3" expected_out="$4" expected_status="$5" status out expected
  local log="$work/demo-$name.err"
  [ -n "$expected_out" ] && seconds=60
  run_demo_until "$build/kivurel" "$dir" "$work/demo-$name.out" "$log" "$seconds" "$expected_out"
  status=$demo_status
  out="$(cat "$work/demo-$name.out"; echo x)" expected="$(printf '%b' "$expected_out"; echo x)"
  runs=$((runs + 1))
  if [ "$status" -ne "$expected_status" ] || [ "$out" != "$expected" ] ||
     grep -qE "Sanitizer|runtime error" "$log"; then
    failures=$((failures + 1))
    echo "FAIL demo/$name (status $status, output ${out%x}):"
    cat "$log"
  else
    echo "ok   demo/$name: status $status, output as expected"
  fi
}

echo "== the demo"
cut="$work/cut" noise="$work/noise" nomusic="$work/nomusic"
cut_track "$cut"
mkdir -p "$noise" "$nomusic"
for d in "$noise" "$nomusic"; do ln -s "$data/GFX" "$d/GFX"; done
dd if="$data/GFX/ein.png" of="$noise/kivurel.mp3" bs=1000 skip=1 count=60 status=none   # deflate data: noise
run_demo real-music "$data" 5 "" 0
run_demo cut-music "$cut" 7 "$cut_track_notice" 0
run_demo random-music "$noise" 4 "" 0
run_demo no-music "$nomusic" 4 "Error!\nFile Not Found\n" 1
run_demo odd-pictures "$odd" 4 "" 0
run_demo broken-pictures "$broken" 4 "$broken_pictures_report" 1

echo "== $runs sanitized runs, $frames timeline frames, $failures with findings"
[ "$failures" -eq 0 ]
