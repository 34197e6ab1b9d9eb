# Sourced by the check scripts that build a directory of their own: where the
# main build's demo and data are (ctest gives them; by hand, build/ next to
# the sources), and run_demo_until, which runs the demo in the background.
# The caller sets `here` to the tests directory first.
root="$(dirname "$here")"
binary="${KIVUREL_BINARY:-$root/build/kivurel}"
data="${KIVUREL_DATA_DIR:-$(dirname "$binary")/data}"
[ -f "$data/kivurel.mp3" ] && [ -d "$data/GFX" ] ||
  { echo "$(basename "$0"): no demo data in $data; build it first (cmake --build <build> --target data)" >&2; exit 1; }

# run_demo_until DEMO DIR OUT ERR SECONDS [TEXT]: runs DEMO in DIR with its
# output going to OUT and ERR, until standard output is TEXT (when given) or
# SECONDS have passed, then SIGTERM (SIGKILL if it does not end within 30 s).
# Sets demo_status to its exit status.
run_demo_until() {
  local demo="$1" dir="$2" out="$3" err="$4" seconds="$5" text="${6:-}"
  (cd "$dir" && exec "$demo") >"$out" 2>"$err" &
  local pid=$!
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    [ -n "$text" ] && [ "$(cat "$out")" = "$(printf "$text")" ] && break
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  demo_status=0
  wait "$pid" || demo_status=$?
}

# stage_launcher PREFIX: the kivurel command where an install under PREFIX
# puts it, with the build's demo and data linked where the install would
# copy them, so the launcher runs as installed; prints its path.
stage_launcher() {
  local prefix="$1" build
  build="$(dirname "$binary")"
  # shellcheck source=/dev/null
  source "$build/release.env"
  mkdir -p "$prefix/$KIVUREL_BINDIR" "$prefix/$KIVUREL_LIBEXEC_DIR" "$prefix/$KIVUREL_DATADIR"
  install -m 755 "$build/packaging/kivurel" "$prefix/$KIVUREL_BINDIR/kivurel"
  ln -s "$binary" "$prefix/$KIVUREL_LIBEXEC_DIR/kivurel"
  ln -s "$data" "$prefix/$KIVUREL_DATADIR/kivurel"
  echo "$prefix/$KIVUREL_BINDIR/kivurel"
}
