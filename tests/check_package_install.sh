#!/bin/bash
# Runs the source package's autopkgtest (debian/tests) on the two Debian
# packages check_release made, on this machine (autopkgtest's null runner):
# autopkgtest installs them with their dependencies, and the installed demo
# must play and end with status 0 on SIGTERM, and kivurel-capture write a
# still. Then the commands are on the PATH, the desktop entry, the metainfo,
# the icon and the manual pages in place, and removing both packages must
# leave nothing behind. Needs root, and a machine where neither package is
# installed already.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/release_support.sh"

[ "$(id -u)" -eq 0 ] || { echo "SKIPPED: installing packages with apt needs root"; exit 77; }
for package in kivurel kivurel-data; do
  if dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q "installed"; then
    echo "SKIPPED: $package is installed on this machine already; this check would remove it"
    exit 77
  fi
done
for tool in autopkgtest desktop-file-validate appstreamcli; do
  command -v "$tool" > /dev/null || { echo "SKIPPED: $tool is missing (scripts/setup.sh's TEST_PACKAGES install it)"; exit 77; }
done

# The packages check_release made and checked (a CTest fixture: ctest runs
# that check first).
deb="$(ls "${KIVUREL_RELEASE_DIR:?}"/kivurel_*.deb 2> /dev/null)"
data_deb="$(ls "$KIVUREL_RELEASE_DIR"/kivurel-data_*_all.deb 2> /dev/null)"
{ [ -f "$deb" ] && [ -f "$data_deb" ]; } ||
  { echo "SKIPPED: no packages in $KIVUREL_RELEASE_DIR: check_release made none (it skipped)"; exit 77; }
tmp="$(mktemp -d)"
# A failed check must not leave the packages on the machine.
trap 'dpkg -r kivurel kivurel-data > /dev/null 2>&1; rm -rf "$tmp"' EXIT
for package in "$deb" "$data_deb"; do
  dpkg-deb --contents "$package" | awk '{print substr($6, 2)}' | sed 's| ->.*||'
done > "$tmp/contents"

# What of the packages' paths the machine has already: those may stay.
while read -r path; do
  [ -e "$path" ] && echo "$path"
done < <(sed 's|/$||' "$tmp/contents") > "$tmp/existing"

# The tests come from the sources as they stand, without the build folders.
(source "$here/../scripts/setup.sh" && copy_sources "$tmp/source")
autopkgtest --no-built-binaries "$deb" "$data_deb" "$tmp/source/" -- null > "$tmp/autopkgtest.log" 2>&1
status=$?
grep -E '^(ok|FAILED):|^plays ' "$tmp/autopkgtest.log"
[ "$status" -eq 0 ] || { tail -40 "$tmp/autopkgtest.log"; fail "autopkgtest ended with status $status"; }
grep -qE '^plays +PASS' "$tmp/autopkgtest.log" || fail "autopkgtest did not pass the test 'plays'"
echo "ok: autopkgtest installed both packages, and its test passed"

[ "$(command -v kivurel)" = "/usr/bin/kivurel" ] || fail "kivurel is not on the PATH as /usr/bin/kivurel"
[ "$(command -v kivurel-capture)" = "/usr/bin/kivurel-capture" ] || fail "kivurel-capture is not on the PATH"
desktop-file-validate /usr/share/applications/invalid.kivurel.Kivurel.desktop || fail "the installed desktop entry is not valid"
metainfo_matches "$(grep 'metainfo/.*\.metainfo\.xml$' "$tmp/contents")" "$(dpkg-query -W -f='${Version}' kivurel)"
[ -s /usr/share/icons/hicolor/256x256/apps/kivurel.png ] || fail "the icon is not installed"
[ "$(man -w 6 kivurel)" = "/usr/share/man/man6/kivurel.6.gz" ] || fail "man does not find kivurel(6)"
echo "ok: kivurel is on the PATH, in the menu and the software centres, with its icon and manual pages"

dpkg -r kivurel kivurel-data > "$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log"; fail "dpkg -r"; }
for package in kivurel kivurel-data; do
  ! dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q "ok installed" || fail "dpkg still lists $package as installed"
done
left=""
while read -r path; do
  if { [ -e "$path" ] || [ -L "$path" ]; } && ! grep -qxF "$path" "$tmp/existing"; then
    left="$left $path"
  fi
done < <(sed 's|/$||' "$tmp/contents")
[ -z "$left" ] || fail "dpkg -r left behind:$left"
echo "ok: dpkg -r removed every file and folder of both packages"
