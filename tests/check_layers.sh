#!/bin/bash
# The folders of src are layers: a file may include its own folder's headers
# and those of the folders below it, never one above. LAYERS is that order,
# top first, and the only place it is written. A folder of src missing here
# fails too, so a new folder is given its place when it is made.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

LAYERS=(
  driver    # entry, start-up, main loop, scene schedule, loader; runs everything below
  scenes    # one file per scene
  text      # grid font, marker fonts
  music     # the music stream and the beat flash
  assets    # the picture handles and the catalogue of their files
  clock     # the demo clock every scene reads
  raster    # pixel access
  sound     # our own sound library
  display   # the screen, its gamma and the flip
)

# The place of folder $1 in LAYERS (0 at the top), or nothing.
layer_rank() {
  local i
  for i in "${!LAYERS[@]}"; do
    [ "${LAYERS[$i]}" = "$1" ] && echo "$i" && return
  done
  return 0
}

# Prints one line for every include under $1 (a tree like src) that names no
# folder of LAYERS or runs up a layer, and for every folder not in LAYERS.
layer_faults() {
  local tree="$1" dir folder file line target rank target_rank
  for dir in "$tree"/*/; do
    folder="$(basename "$dir")"
    [ -n "$(layer_rank "$folder")" ] || echo "$folder/: a folder with no place in the layers"
  done
  while IFS= read -r -d '' file; do
    folder="${file#"$tree"/}"
    folder="${folder%%/*}"
    rank="$(layer_rank "$folder")"
    [ -n "$rank" ] || continue
    while IFS= read -r line; do
      target="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$line")"
      target_rank="$(layer_rank "${target%%/*}")"
      if [[ "$target" != */* ]] || [ -z "$target_rank" ]; then
        echo "${file#"$tree"/}: includes \"$target\", which names no folder of the layers"
      elif [ "$target_rank" -lt "$rank" ]; then
        echo "${file#"$tree"/}: includes \"$target\", a layer above $folder"
      fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
  done < <(find "$tree" -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
}

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# First, that the scan sees each kind of fault, in a small tree made for it.
fixture="$(mktemp -d)"
trap 'rm -rf "$fixture"' EXIT
mkdir -p "$fixture"/{scenes,clock,display,stray}
printf '#include "clock/demo_clock.h"\n#include "display/display.h"\n#include <SDL.h>\n' >"$fixture/scenes/fine.cpp"
printf '#include "clock/demo_clock.h"\n  #  include "scenes/scenes.h"   // up\n' >"$fixture/clock/up.cpp"
printf '#include "display.h"\n#include "../scenes/scenes.h"\n' >"$fixture/display/unnamed.h"
expected="stray/: a folder with no place in the layers
clock/up.cpp: includes \"scenes/scenes.h\", a layer above clock
display/unnamed.h: includes \"display.h\", which names no folder of the layers
display/unnamed.h: includes \"../scenes/scenes.h\", which names no folder of the layers"
found="$(layer_faults "$fixture")"
[ "$found" = "$expected" ] || fail "the scan of a tree with known faults found:
$found
instead of:
$expected"

# Then the real tree: every folder in LAYERS exists, and no include runs up.
for folder in "${LAYERS[@]}"; do
  [ -d "$root/src/$folder" ] || fail "src/$folder is in the layers but not in src"
done
found="$(layer_faults "$root/src")"
[ -z "$found" ] || fail "includes that break the layers (top first: ${LAYERS[*]}):
$found"

[ "$failures" -eq 0 ] || exit 1
echo "ok: every include in src stays in its layer or goes down (top first: ${LAYERS[*]})"
