#!/bin/bash
# The build redoes the data when anything its generators read changes: each
# file of the demo's that the picture generator reads (the catalogue with
# its names, sizes and keys, and the handles' header), were it changed, makes
# the build redraw the pictures, and only them; a scene's source, which no
# generator reads, redraws nothing. Asked of the build system itself in a
# dry run: nothing is changed, touched or built.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(dirname "${KIVUREL_BINARY:-$root/build/kivurel}")"
generator="$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$build/CMakeCache.txt")"

# GNU make's --what-if takes a file as changed without touching it.
[ "$generator" = "Unix Makefiles" ] || { echo "SKIPPED: the dry run needs the Unix Makefiles generator"; exit 77; }

# The commands the data rule would run were FILE changed (none: FILE is "").
data_commands() {
  local what_if=()
  [ -z "$1" ] || what_if=(-W "$1")
  (cd "$build" && make -n "${what_if[@]}" -f tools/CMakeFiles/data.dir/build.make tools/CMakeFiles/data.dir/build)
}
redraws() { grep -q 'kivurel_pictures '; }
resynthesizes() { grep -q 'kivurel_music '; }

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

commands="$(data_commands "")"
[ -z "$commands" ] || { echo "$commands"; echo "FAILED: the data is not up to date; build first"; exit 1; }

for file in src/assets/asset_catalogue.cpp src/assets/asset_catalogue.h src/assets/asset_handles.h; do
  commands="$(data_commands "$root/$file")"
  if ! redraws <<<"$commands"; then
    fail "a change in $file would leave the old pictures"
  elif resynthesizes <<<"$commands"; then
    fail "a change in $file would synthesize the music again"
  else
    echo "ok: a change in $file redraws the pictures, and only them"
  fi
done
for file in src/scenes/tunnel.cpp src/driver/main_loop.cpp; do
  commands="$(data_commands "$root/$file")"
  if redraws <<<"$commands" || resynthesizes <<<"$commands"; then
    fail "a change in $file, which no generator reads, would redo the data"
  else
    echo "ok: a change in $file redoes no data"
  fi
done
[ "$failures" -eq 0 ]
