#!/bin/bash
# Installs the Debian package with dpkg, plays the demo through the kivurel
# command on the PATH, and removes the package again: it must leave nothing
# behind. Needs root, and a machine where kivurel is not installed already.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/release_support.sh"

[ "$(id -u)" -eq 0 ] || { echo "SKIPPED: installing a package with dpkg needs root"; exit 77; }
if dpkg-query -W -f='${Status}' kivurel 2> /dev/null | grep -q "installed"; then
  echo "SKIPPED: kivurel is installed on this machine already; this check would remove it"
  exit 77
fi
for tool in dpkg-shlibdeps desktop-file-validate; do
  command -v "$tool" > /dev/null || { echo "SKIPPED: $tool is missing (scripts/setup.sh's TEST_PACKAGES install it)"; exit 77; }
done

# The package check_release packed and checked (a CTest fixture: ctest runs
# that check first).
deb="$(ls "${KIVUREL_RELEASE_DIR:?}"/*.deb 2> /dev/null)"
[ -f "$deb" ] || { echo "SKIPPED: no package in $KIVUREL_RELEASE_DIR: check_release made none (it skipped)"; exit 77; }
tmp="$(mktemp -d)"
# A failed check must not leave the package on the machine.
trap 'dpkg -r kivurel > /dev/null 2>&1; rm -rf "$tmp"' EXIT
dpkg-deb --contents "$deb" | awk '{print substr($6, 2)}' | sed 's| ->.*||' > "$tmp/contents"

# What of the package's paths the machine has already: those may stay.
while read -r path; do
  [ -e "$path" ] && echo "$path"
done < <(sed 's|/$||' "$tmp/contents") > "$tmp/existing"
dpkg -i "$deb" > "$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log"; fail "dpkg -i"; }
[ "$(command -v kivurel)" = "/usr/bin/kivurel" ] || fail "kivurel is not on the PATH as /usr/bin/kivurel"
[ "$(command -v kivurel-capture)" = "/usr/bin/kivurel-capture" ] || fail "kivurel-capture is not on the PATH"
desktop-file-validate /usr/share/applications/kivurel.desktop || fail "the installed desktop entry is not valid"
[ -s /usr/share/icons/hicolor/256x256/apps/kivurel.png ] || fail "the icon is not installed"
[ "$(man -w 6 kivurel)" = "/usr/share/man/man6/kivurel.6.gz" ] || fail "man does not find kivurel(6)"
echo "ok: dpkg installed kivurel: on the PATH, in the menu, with its icon and manual pages"
demo_runs kivurel /usr/share/kivurel /usr/libexec/kivurel/kivurel
(cd "$tmp" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy kivurel-capture --stills 0.5 --stills-dir shots \
   > capture.log 2>&1) || { cat "$tmp/capture.log"; fail "kivurel-capture --stills 0.5"; }
[ -s "$tmp/shots/still-000.50.png" ] || fail "kivurel-capture wrote no still"
echo "ok: kivurel-capture found the installed data by itself and wrote a still"

dpkg -r kivurel > "$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log"; fail "dpkg -r"; }
! dpkg-query -W -f='${Status}' kivurel 2> /dev/null | grep -q "ok installed" || fail "dpkg still lists kivurel as installed"
left=""
while read -r path; do
  if { [ -e "$path" ] || [ -L "$path" ]; } && ! grep -qxF "$path" "$tmp/existing"; then
    left="$left $path"
  fi
done < <(sed 's|/$||' "$tmp/contents")
[ -z "$left" ] || fail "dpkg -r left behind:$left"
echo "ok: dpkg -r removed every file and folder of the package"
