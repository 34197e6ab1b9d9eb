# shellcheck shell=bash
# Sourced by the check scripts that build a directory of their own: where the
# main build's demo and data are (ctest gives them; by hand, build/ next to
# the sources), run_demo_until, which runs the demo in the background, and
# the damaged data directories they share. The caller sets `here` to the
# tests directory first.
root="$(dirname "${here:?the sourcing script sets it}")"
binary="${KIVUREL_BINARY:-$root/build/kivurel}"
data="${KIVUREL_DATA_DIR:-$(dirname "$binary")/data}"
if [ ! -f "$data/kivurel.mp3" ] || [ ! -d "$data/GFX" ]; then
  echo "$(basename "$0"): no demo data in $data; build it first (cmake --build <build> --target data)" >&2
  exit 1
fi

# run_demo_until DEMO DIR OUT ERR SECONDS [TEXT]: runs DEMO in DIR with its
# output going to OUT and ERR, until standard output is TEXT (when given) or
# SECONDS have passed, then SIGTERM (SIGKILL if it does not end within 30 s).
# Sets demo_status to its exit status.
# shellcheck disable=SC2034  # demo_status is read by the caller
run_demo_until() {
  local demo="$1" dir="$2" out="$3" err="$4" seconds="$5" text="${6:-}"
  (cd "$dir" && exec "$demo") >"$out" 2>"$err" &
  local pid=$!
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    [ -n "$text" ] && [ "$(cat "$out")" = "$(printf '%b' "$text")" ] && break
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  demo_status=0
  wait "$pid" || demo_status=$?
}

# linked_data DIR: makes DIR a data directory whose music and pictures are
# links to the real ones, so a test can replace one file (remove the link
# first, never write through it).
linked_data() {
  local dir="$1" f
  mkdir -p "$dir/GFX"
  ln -s "$data/kivurel.mp3" "$dir/kivurel.mp3"
  for f in "$data"/GFX/*.png; do ln -s "$f" "$dir/GFX/"; done
}

# broken_pictures DIR: linked data where three pictures do not load (the
# catalogue's first and last among them), and the report start-up gives.
broken_pictures() {
  linked_data "$1"
  rm -f "$1"/GFX/{kei0,ruo4,parafont}.png
  mkdir "$1/GFX/kei0.png"
  : >"$1/GFX/ruo4.png"
  mkfifo "$1/GFX/parafont.png"
}
# shellcheck disable=SC2034  # read by the scripts that source this file
broken_pictures_report="Error!\n3 picture files could not be loaded:\n  GFX/kei0.png: a directory, not a picture file\n"
broken_pictures_report+="  GFX/ruo4.png: Unsupported image format\n  GFX/parafont.png: a named pipe, not a picture file\n"

# cut_track DIR: the real pictures (linked) with the track cut after about a
# second, which the demo notices ending with the notice below.
cut_track() {
  mkdir -p "$1"
  ln -s "$data/GFX" "$1/GFX"
  head -c 24077 "$data/kivurel.mp3" >"$1/kivurel.mp3"
}
# shellcheck disable=SC2034
cut_track_notice='\nSTREAM ENDED!!\n'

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
