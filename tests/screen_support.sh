# shellcheck shell=bash
# shellcheck disable=SC2154  # demo_pid, launched_ms, shown_ms and margin_ms are the caller's
# Shell helpers for the checks that shoot what a compositor shows while the
# demo plays (sourced after x11_support.sh). The demo's clock starts
# somewhere between its launch and its window's appearance, and a shot takes
# from a tenth of a second to seconds on a busy machine, so each shot is
# kept with the span of demo time it can show.

# The mean luma of each picture given, one a line.
mean_luma() {
  local picture
  for picture in "$@"; do
    ffmpeg -hide_banner -nostdin -i "$picture" \
      -vf "format=gray,signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-" -f null - 2> /dev/null |
      sed -n 's/.*YAVG=//p' | head -1
  done
}

# Waits until the demo (demo_pid, launched at launched_ms) can be at demo
# time SECONDS, or has ended.
wait_until_demo_time() {
  local due_ms
  due_ms=$(awk -v t="$1" 'BEGIN { printf "%d", t * 1000 }')
  while running "$demo_pid" && [ $(($(now_ms) - launched_ms)) -lt "$due_ms" ]; do sleep 0.05; done
}

# shoot_stretch DIR FROM TO [ENOUGH]: what the compositor shows, from demo
# time FROM until the demo can no longer be before TO, as fast as the
# caller's take_shot FILE shoots it (status 0: shot; 124: it did not come in
# time, counted in stalled_shots, and the stretch goes on). Each shot goes
# into DIR with the span of demo time it can show (from asking, less the
# start-up's span from launched_ms to shown_ms, to having it, each widened
# by margin_ms) in DIR/spans as "FILE EARLIEST LATEST" lines, in seconds.
# With ENOUGH, the stretch ends early once `ENOUGH FILE EARLIEST LATEST`
# succeeds for a shot.
shoot_stretch() {
  local dir=$1 asked got k=0 spread=$((shown_ms - launched_ms)) status enough=${4:-}
  mkdir -p "$dir" && : > "$dir/spans"
  wait_until_demo_time "$2"
  while running "$demo_pid"; do
    asked=$(($(now_ms) - launched_ms))
    awk -v a="$asked" -v s="$spread" -v to="$3" 'BEGIN { exit !((a - s) / 1000 > to) }' && break
    take_shot "$dir/$((k + 1)).png"
    status=$?
    [ "$status" -eq 124 ] && stalled_shots=$((stalled_shots + 1))
    [ "$status" -eq 0 ] || continue
    got=$(($(now_ms) - launched_ms))
    k=$((k + 1))
    awk -v f="$dir/$k.png" -v a="$asked" -v g="$got" -v s="$spread" -v m="$margin_ms" \
      'BEGIN { printf "%s %.3f %.3f\n", f, (a - s - m) / 1000, (g + m) / 1000 }' >> "$dir/spans"
    # shellcheck disable=SC2046  # the span's three words
    [ -n "$enough" ] && "$enough" $(tail -1 "$dir/spans") && break
  done
}
