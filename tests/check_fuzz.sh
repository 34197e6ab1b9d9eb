#!/bin/bash
# Fuzzing with libFuzzer (clang), AddressSanitizer and
# UndefinedBehaviorSanitizer: the marker font scanner and text output on
# arbitrary images, and the sound layer's streams on arbitrary bytes. Every
# run first replays the saved regression inputs under tests/fuzz/regressions,
# then fuzzes each target for FUZZ_SECONDS (60) from seeds it makes itself
# and the corpus kept in the build directory. A crash is copied into the
# regression directory (commit it with the fix) and fails the check.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/script_common.sh"
build="$(dirname "$binary")/fuzz"
seconds="${FUZZ_SECONDS:-60}"
regressions="$here/fuzz/regressions"

if ! command -v clang++ >/dev/null; then
  echo "check_fuzz: clang++ is missing (Debian packages clang and libclang-rt-dev)" >&2
  exit 1
fi

echo "== fuzz build in $build"
mkdir -p "$build"
CC=clang CXX=clang++ cmake -S "$here/fuzz" -B "$build" -DKIVUREL_SANITIZERS=address >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)" >"$build/build.log" 2>&1 || { tail -50 "$build/build.log"; exit 1; }

mkdir -p "$build/seeds/marker_font" "$build/seeds/sound_stream"
"$build/kivurel_fuzz_seeds" "$build/seeds" "$data"

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

failures=0
for target in marker_font sound_stream; do
  fuzzer="$build/fuzz_$target"
  log="$build/$target.log"
  mapfile -t saved < <(find "$regressions/$target" -type f ! -name .gitkeep 2>/dev/null | sort)
  if [ "${#saved[@]}" -gt 0 ]; then
    if "$fuzzer" -runs=1 "${saved[@]}" >"$log" 2>&1; then
      echo "ok   $target: ${#saved[@]} regression inputs replayed"
    else
      failures=$((failures + 1))
      echo "FAIL $target: a regression input fails again:"
      tail -40 "$log"
      continue
    fi
  else
    echo "ok   $target: no regression inputs saved"
  fi

  corpus="$build/corpus/$target" artifacts="$build/artifacts/$target"
  rm -rf "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  status=0
  "$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" "$build/seeds/$target" >"$log" 2>&1 || status=$?
  runs="$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+)/\1/p' "$log" | tail -1)"
  units="$(find "$corpus" -type f | wc -l)"
  found=("$artifacts"/*)
  if [ "$status" -ne 0 ] || [ -e "${found[0]}" ]; then
    failures=$((failures + 1))
    mkdir -p "$regressions/$target"
    for f in "${found[@]}"; do [ -e "$f" ] && cp "$f" "$regressions/$target/"; done
    echo "FAIL $target: ${runs:-?} executions, finding saved under $regressions/$target:"
    grep -v '^\(#\|"\|INFO\)' "$log" | tail -60
  else
    echo "ok   $target: ${runs:-0} executions in ${seconds} s, corpus of $units inputs, no findings"
  fi
done

echo "== fuzzing: $failures target(s) with findings"
[ "$failures" -eq 0 ]
