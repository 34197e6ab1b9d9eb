#!/bin/bash
# Every frame and its sound are the same whatever CPU the demo is built for.
# A build for x86-64-v3, whose fused multiply-add rounds a*b+c once where the
# default build rounds twice (arm64 always has it), with the CXXFLAGS a
# packager might give (-march=x86-64-v3 -ffp-contract=fast), must give the
# main build's frame and sound hashes over the whole timeline. Builds only
# the capture tool in a directory of its own next to the main build and
# reuses the main build's data. Skips (77) where this machine cannot build
# or run x86-64-v3 code.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/script_common.sh"
build="$(dirname "$binary")/fma"
capture="$(dirname "$binary")/tools/capture/kivurel_capture"
flags=(-march=x86-64-v3 -ffp-contract=fast)
work="$(mktemp -d "${TMPDIR:-/tmp}/kivurel-fma-XXXXXX")"
trap 'rm -rf "$work"' EXIT
start=$SECONDS

if [ ! -x "$capture" ]; then
  echo "check_fma: no capture tool at $capture; build it first (cmake --build <build> --target kivurel_capture)" >&2
  exit 1
fi

# The compiler must fuse with these flags, and the CPU run what it makes.
cat >"$work/probe.cpp" <<'EOF'
static double multiply_add(double x, double y, double z) { return x * y + z; }
int main()
{
    if (!__builtin_cpu_supports("x86-64-v3"))
        return 3;
    // x * x is 1 + 2^-26 + 2^-54: rounded before the add the 2^-54 is lost.
    volatile double x = 1.0 + 0x1p-27, z = -(1.0 + 0x1p-26);
    return multiply_add(x, x, z) != 0.0 ? 0 : 4;
}
EOF
if [ "$(uname -m)" != x86_64 ]; then
  echo "SKIP: this is $(uname -m), not x86-64"
  exit 77
fi
if ! "${CXX:-c++}" -O2 "${flags[@]}" "$work/probe.cpp" -o "$work/probe" >"$work/probe.log" 2>&1; then
  echo "SKIP: the compiler cannot build for x86-64-v3:"
  cat "$work/probe.log"
  exit 77
fi
probe=0
"$work/probe" 2>/dev/null || probe=$?
case "$probe" in
  0) ;;
  3 | 132) echo "SKIP: this CPU cannot run x86-64-v3 code (it lacks FMA, AVX2, BMI2 or another of its features)"
           exit 77 ;;
  4) echo "SKIP: the compiler makes no fused multiply-add of a*b+c with ${flags[*]}"; exit 77 ;;
  *) echo "check_fma: the probe ended with status $probe" >&2; exit 1 ;;
esac

echo "== x86-64-v3 build in $build (CXXFLAGS ${flags[*]})"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="${flags[*]}" -DCMAKE_C_FLAGS="${flags[*]}" \
  >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)" --target kivurel_capture >"$work/build.log" 2>&1 ||
  { tail -50 "$work/build.log"; exit 1; }
built=$SECONDS

echo "== the whole timeline's hashes from both builds"
for variant in default fma; do
  tool="$capture"
  [ "$variant" = fma ] && tool="$build/tools/capture/kivurel_capture"
  if ! "$tool" --data "$data" --hashes "$work/$variant.txt" >"$work/$variant.out" 2>"$work/$variant.err"; then
    echo "FAIL: the $variant build's capture failed:"
    cat "$work/$variant.err"
    exit 1
  fi
  grep -E '^kivurel_capture: [0-9]+ frames in' "$work/$variant.err" | sed "s/^/$variant: /"
done

# Lines side by side: TIME FRAME SOUND (default) TIME FRAME SOUND (fma).
frames="$(wc -l <"$work/default.txt")" fma_frames="$(wc -l <"$work/fma.txt")"
paste -d ' ' "$work/default.txt" "$work/fma.txt" >"$work/both.txt"
frames_differ="$(awk '$2 != $5' "$work/both.txt" | wc -l)"
sounds_differ="$(awk '$3 != $6' "$work/both.txt" | wc -l)"
echo "== $frames frames compared in $((SECONDS - start)) s ($((built - start)) s building):" \
  "$frames_differ frames and $sounds_differ sounds differ"
if [ "$frames" -lt 11000 ]; then
  echo "FAIL: only $frames frames; the whole timeline has more than 11,000 at 60 fps"
  exit 1
fi
if [ "$fma_frames" -ne "$frames" ] || [ "$frames_differ" -ne 0 ] || [ "$sounds_differ" -ne 0 ]; then
  echo "FAIL: the x86-64-v3 build differs (it gave $fma_frames frames); the first differences" \
    "(time, frame hash, sound hash; the default build, then x86-64-v3):"
  awk '$1 != $4 || $2 != $5 || $3 != $6' "$work/both.txt" | head -10
  exit 1
fi
echo "ok: every frame and its sound are the same"
