# shellcheck shell=bash
# Times the steps of a long check (sourced): `step NAME COMMAND [ARG]...`
# runs one and notes how long it took; a failed step prints every time so
# far and ends the check through the caller's `fail NAME`. print_timings
# prints them all at the end.
timings=""
print_timings() {
  echo "Time per step:"
  printf '%s' "$timings"
}
step() {
  local name="$1" started=$SECONDS
  shift
  echo "== $name"
  "$@"
  local status=$?
  local took=$((SECONDS - started))
  timings+="$(printf '%-56s %4d min %02d s' "$name" $((took / 60)) $((took % 60)))"$'\n'
  echo "== $name: $((took / 60)) min $((took % 60)) s"
  if [ "$status" -ne 0 ]; then
    print_timings
    fail "$name"
  fi
}
