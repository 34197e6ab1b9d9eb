#!/bin/bash
# check_art_releases.sh DATA_A DATA_B: whether two builds' pictures and music
# (say Debian 12's and Debian 13's build/data) are the same art. Their bytes
# may differ: libimagequant quantises otherwise from one version to the
# next, and a libm that rounds a function otherwise changes what LAME
# decides here and there. So every picture of A must be in B, of its size,
# at least 30 dB PSNR (RGB, as SDL_image decodes it for the demo) against
# A's, and the music as the demo mixes it (kivurel_capture --raw-sound) within
# what an MP3 encoder's rounding explains (kivurel_sound_diff --encodings
# gives the bounds and why). Prints a line per picture and the music's
# figures, then "ok: ..." (status 0) or "FAILED: ..." (status 1); status 2
# when it cannot compare (a wrong command line, tools or ffmpeg missing).
# Needs the capture tool and kivurel_sound_diff of a build (KIVUREL_BINARY
# names its demo; by default build/ next to the sources) and ffmpeg.
# Not a ctest test: it needs two releases' builds; CI runs it after the
# check from nothing on Debian 13.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tools="$(dirname "${KIVUREL_BINARY:-$(dirname "$here")/build/kivurel}")/tools"
capture="$tools/capture/kivurel_capture"
sound_diff="$tools/sound_diff/kivurel_sound_diff"
# A picture quantised by libimagequant 2.17 and by 2.18, or from inputs a
# last bit apart, is 31.9 dB from the other at worst; a picture drawn
# otherwise is far below (two neighbouring frames of the finale: 24 dB).
picture_db_wanted=30

cannot() {
  echo "check_art_releases: $*" >&2
  exit 2
}
[ $# -eq 2 ] || cannot "usage: check_art_releases.sh DATA_A DATA_B (two data directories, each with GFX/ and kivurel.mp3)"
for dir in "$1" "$2"; do
  if [ ! -d "$dir/GFX" ] || [ ! -f "$dir/kivurel.mp3" ]; then
    cannot "$dir is no data directory: it needs GFX/ and kivurel.mp3"
  fi
done
for tool in "$capture" "$sound_diff"; do
  [ -x "$tool" ] || cannot "no $tool; build it first (cmake --build build --target ${tool##*/}), or set KIVUREL_BINARY"
done
command -v ffmpeg > /dev/null || cannot "needs ffmpeg (Debian's package ffmpeg)"
a="$(cd "$1" && pwd)" b="$(cd "$2" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/kivurel-art-XXXXXX")"
trap 'rm -rf "$work"' EXIT
started="$(date +%s%N)"

# PSNR of B's RGB against A's, in dB ("inf" when equal); nothing when either
# cannot be decoded or their sizes differ.
# shellcheck disable=SC2317  # run by xargs' bash
rgb_psnr() {
  ffmpeg -hide_banner -nostdin -i "$1" -i "$2" \
         -lavfi "[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr" -f null - 2>&1 |
    sed -n 's/.*average:\([0-9.inf]*\).*/\1/p' | head -1
}
export -f rgb_psnr

# The music as the demo mixes it, for both, while the pictures are compared.
declare -A capturing
for side in a b; do
  "$capture" --data "${!side}" --raw-sound "$work/$side.raw" > "$work/$side.capture" 2>&1 &
  capturing[$side]=$!
done

mkdir "$work/psnr"
(cd "$a/GFX" && ls -- *.png 2> /dev/null) | sort -V > "$work/a.list"
(cd "$b/GFX" && ls -- *.png 2> /dev/null) | sort -V > "$work/b.list"
mapfile -t missing < <(comm -23 <(sort "$work/a.list") <(sort "$work/b.list"))
mapfile -t extra < <(comm -13 <(sort "$work/a.list") <(sort "$work/b.list"))
# shellcheck disable=SC2016  # expanded by xargs' bash
grep -vxF -f <(printf '%s\n' "${missing[@]}") "$work/a.list" |
  xargs -r -P "$(nproc)" -I{} bash -c 'rgb_psnr "$1/GFX/$3" "$2/GFX/$3" > "$4/$3"' _ "$a" "$b" {} "$work/psnr"

echo "== pictures: PSNR of $b against $a (RGB, at least $picture_db_wanted dB wanted)"
failures=()
below=0 pictures=0
: > "$work/dbs"
while read -r name; do
  pictures=$((pictures + 1))
  if [ ! -f "$work/psnr/$name" ]; then
    printf '  %-16s missing from %s\n' "$name" "$b"
    continue
  fi
  exact="$(cat "$work/psnr/$name")"
  if [ -z "$exact" ]; then
    printf '  %-16s cannot be compared (unreadable, or another size)\n' "$name"
    below=$((below + 1))
    continue
  fi
  db="$(awk -v db="$exact" 'BEGIN { printf (db == "inf" ? "inf" : "%.2f"), db }')"
  echo "$db $name" >> "$work/dbs"
  if awk -v db="$exact" -v min="$picture_db_wanted" 'BEGIN { exit !(db == "inf" || db >= min) }'; then
    printf '  %-16s %s dB\n' "$name" "$db"
  else
    printf '  %-16s %s dB   below %s dB\n' "$name" "$db" "$picture_db_wanted"
    below=$((below + 1))
  fi
done < "$work/a.list"
for name in "${extra[@]}"; do printf '  %-16s only in %s\n' "$name" "$b"; done
[ "$pictures" -gt 0 ] || failures+=("no pictures in $a/GFX")
[ "${#missing[@]}" -eq 0 ] || failures+=("${#missing[@]} of $pictures pictures missing from $b (${missing[*]})")
[ "${#extra[@]}" -eq 0 ] || failures+=("${#extra[@]} pictures only in $b (${extra[*]})")
[ "$below" -eq 0 ] || failures+=("$below of $pictures pictures below $picture_db_wanted dB or not comparable")
# The worst and the median, "inf" above every number.
summary="$(sed 's/^inf /1e9 /' "$work/dbs" | sort -g | awk '{ db[NR] = $1; name[NR] = $2 }
  function shown(x) { return x == 1e9 ? "inf" : x }
  END { if (NR) printf "the worst %s at %s dB, the median %s dB", name[1], shown(db[1]), shown(db[int((NR + 1) / 2)]) }')"
[ -z "$summary" ] || echo "  $summary"

echo "== music: $b's against $a's, as the demo mixes it"
music_failure=""
for side in a b; do
  if ! wait "${capturing[$side]}"; then
    echo "  the capture tool cannot play ${!side}:"
    head -4 "$work/$side.capture" | sed 's/^/    /'
    music_failure="the music could not be compared"
  fi
done
if [ -z "$music_failure" ]; then
  "$sound_diff" --encodings "$work/a.raw" "$work/b.raw" > "$work/music" 2>&1 ||
    music_failure="the music is not within an MP3 encoder's rounding"
  sed 's/^/  /' "$work/music"
fi
[ -z "$music_failure" ] || failures+=("$music_failure")

seconds="$(awk -v n="$(( $(date +%s%N) - started ))" 'BEGIN { printf "%.1f", n / 1e9 }')"
if [ "${#failures[@]}" -eq 0 ]; then
  echo "ok: $pictures pictures at least $picture_db_wanted dB (${summary:-none compared}); the music within" \
    "an MP3 encoder's rounding; compared in $seconds s"
  exit 0
fi
printf 'FAILED: %s' "${failures[0]}"
[ "${#failures[@]}" -eq 1 ] || printf '; %s' "${failures[@]:1}"
echo "; compared in $seconds s"
exit 1
