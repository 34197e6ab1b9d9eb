#!/bin/bash
# The kivurel command, laid out as installed, headless. When the demo cannot
# start and no terminal shows its messages, the viewer gets them as a desktop
# notification (a stand-in notify-send records what it was given), while its
# standard output, standard error and status stay the demo's; from a
# terminal, or when the demo is stopped, there is no notification. Then its
# help, the manual page, README and the desktop entry must name the same
# options, keys, environment variables and exit statuses.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/script_common.sh
source "$here/script_common.sh"
# shellcheck source=tests/release_support.sh
source "$here/release_support.sh"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
launcher="$(stage_launcher "$tmp/usr")"

# Stand-ins for notify-send: one records its arguments, one per line, and
# succeeds; one fails as the real one does without a notification service.
mkdir "$tmp/notify" "$tmp/no-service"
cat > "$tmp/notify/notify-send" <<EOF
#!/bin/sh
printf '%s\n' "\$@" > "$tmp/notified"
EOF
printf '#!/bin/sh\nexit 1\n' > "$tmp/no-service/notify-send"
chmod +x "$tmp/notify/notify-send" "$tmp/no-service/notify-send"
# A PATH without notify-send: only what the launcher itself calls.
mkdir "$tmp/bare"
for tool in dirname readlink mktemp rm cat sed head; do
  ln -s "$(command -v "$tool")" "$tmp/bare/$tool"
done

# run_launcher PATH_DIR WORK ENV...: the launcher with standard output and
# standard error in files (no terminal), PATH_DIR first on the PATH (or
# alone: "bare"); sets status.
run_launcher() {
  local path_dir="$1" work="$2"
  shift 2
  local path="$path_dir:$PATH"
  [ "$path_dir" = "$tmp/bare" ] && path="$path_dir"
  rm -f "$tmp/notified"
  (cd "$work" && exec env PATH="$path" "$@" "$launcher") > "$tmp/out" 2> "$tmp/err"
  status=$?
}

# The demo's own lines come out on the launcher's standard error, last.
err_ends_with() {
  [ "$(tail -n 1 "$tmp/err")" = "$1" ] || fail "standard error does not end with \"$1\": $(cat "$tmp/err")"
}

# The demo's own line without sound output: our words around SDL's reason,
# whose wording is SDL's (any text but none).
demo_err_lines="$(SDL_AUDIODRIVER=no-such-driver "$binary" 2>&1 > /dev/null | grep -c .)"
demo_line="$(SDL_AUDIODRIVER=no-such-driver "$binary" 2>&1 > /dev/null | tail -n 1)"
[[ "$demo_line" == "kivurel: no sound output could be opened ("?*"); check that the sound server or sound device works, or set SDL_AUDIODRIVER=dummy to watch without sound" ]] ||
  fail "without sound output the demo's last line on standard error is: $demo_line"
no_sound="${demo_line#kivurel: }"
for case in notify no-service bare; do
  run_launcher "$tmp/$case" "$tmp" SDL_AUDIODRIVER=no-such-driver
  [ "$status" -eq 1 ] || fail "$case: without sound output the status is $status, not 1"
  [ ! -s "$tmp/out" ] || fail "$case: without sound output standard output has: $(cat "$tmp/out")"
  err_ends_with "kivurel: $no_sound"
  [ "$(grep -c . "$tmp/err")" -eq "$demo_err_lines" ] ||
    fail "$case: the launcher adds to the demo's standard error: $(cat "$tmp/err")"
  [ "$case" != notify ] || [ "$(cat "$tmp/notified" 2> /dev/null)" = "--app-name=Kivurel
--icon=kivurel
Kivurel could not start
$no_sound" ] || fail "notify-send was not given the message: $(cat "$tmp/notified" 2> /dev/null)"
done
echo "ok: without sound output, status 1, nothing on standard output, our line on standard error and in the notification"

# Standard output's messages reach the notification as they are, and stay
# on standard output.
rm "$tmp/usr/share/kivurel"
mkdir "$tmp/usr/share/kivurel"
run_launcher "$tmp/notify" "$tmp" SDL_AUDIODRIVER=dummy
[ "$status" -eq 1 ] || fail "without the music the status is $status, not 1"
[ "$(cat "$tmp/out")" = "$(printf 'Error!\nFile Not Found')" ] ||
  fail "without the music, standard output has: $(cat "$tmp/out")"
[ "$(tail -n 2 "$tmp/notified" 2> /dev/null)" = "$(printf 'Error!\nFile Not Found')" ] ||
  fail "without the music, notify-send was given: $(cat "$tmp/notified" 2> /dev/null)"
rm -r "$tmp/usr/share/kivurel"
ln -s "$data" "$tmp/usr/share/kivurel"
echo "ok: without the music, its two lines on standard output and in the notification"

# From a terminal the demo's line shows there, and nothing is notified.
rm -f "$tmp/notified"
(cd "$tmp" && exec env PATH="$tmp/notify:$PATH" SDL_AUDIODRIVER=no-such-driver \
   script -qec "'$launcher'" /dev/null) > "$tmp/terminal" 2>&1 < /dev/null
status=$?
[ "$status" -eq 1 ] || fail "from a terminal the status is $status, not 1"
grep -qF "kivurel: $no_sound" "$tmp/terminal" || fail "the terminal does not show our line: $(cat "$tmp/terminal")"
[ ! -e "$tmp/notified" ] || fail "started from a terminal, the launcher still notified: $(cat "$tmp/notified")"
echo "ok: from a terminal, our line on the terminal and no notification"

# Stopped with SIGTERM, the demo ends as after Escape: status 0, no output,
# no notification.
PATH="$tmp/notify:$PATH" demo_runs "$launcher" "$data" "$binary"
[ ! -e "$tmp/notified" ] || fail "a stopped demo was notified as a failure: $(cat "$tmp/notified")"
echo "ok: stopped with SIGTERM, no notification"

# The same story everywhere.
"$launcher" --help > "$tmp/help" || fail "kivurel --help ended with status $?"
"$launcher" --no-such-option 2> "$tmp/unknown"
status=$?
[ "$status" -eq 2 ] || fail "an unknown option ends with status $status, not 2"
grep -q "kivurel --help" "$tmp/unknown" || fail "an unknown option gets no hint: $(cat "$tmp/unknown")"
man_page="$root/packaging/kivurel.6.in"
readme="$root/README.md"
desktop="$root/packaging/invalid.kivurel.Kivurel.desktop"
options="$(grep -o -- '--[a-z]\+' "$tmp/help" | sort -u)"
[ -n "$options" ] || fail "kivurel --help names no option"
for option in $options; do
  grep -qF -- "${option//-/\\-}" "$man_page" || fail "kivurel(6) does not describe $option"
  grep -qF -- "$option" "$readme" || fail "README does not name $option"
done
while read -r option; do
  [ -z "$option" ] || grep -qxF -- "$option" <<< "$options" ||
    fail "the desktop entry runs kivurel $option, which --help does not name"
done < <(sed -n 's/^Exec=kivurel *//p' "$desktop")
variables="$(grep -o '[A-Z][A-Z0-9_]*=' "$tmp/help" | sort -u)"
man_variables="$(sed -n '/^\.SH ENVIRONMENT/,/^\.SH/p' "$man_page" | grep -o '^\.B[IR]* [A-Z][A-Z0-9_]*=' | sed 's/^[^ ]* //' | sort -u)"
[ "$variables" = "$man_variables" ] ||
  fail "kivurel --help names the variables $(tr '\n' ' ' <<< "$variables"), kivurel(6) $(tr '\n' ' ' <<< "$man_variables")"
for variable in $variables; do
  grep -qF "\`$variable" "$readme" || fail "README does not name $variable"
done
for key in Escape Alt+Enter F11; do
  for file in "$tmp/help" "$man_page" "$readme" "$desktop"; do
    grep -qF "$key" "$file" || fail "$(basename "$file") does not name the key $key"
  done
done
for status in 0 1 2; do
  sed -n '/^Exit status:/,$p' "$tmp/help" | grep -qw "$status" || fail "kivurel --help does not give exit status $status"
  sed -n '/^\.SH EXIT STATUS/,/^\.SH/p' "$man_page" | grep -qx "\.B $status" || fail "kivurel(6) does not give exit status $status"
done
tr '\n' ' ' < "$readme" | grep -q "exit status is 0 [^.]*, 1 [^.]*, and 2 " ||
  fail "README does not give the exit statuses 0, 1 and 2"
echo "ok: --help, kivurel(6), README and the desktop entry name the same options, keys, variables and exit statuses"
