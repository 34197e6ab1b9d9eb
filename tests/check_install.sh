#!/bin/bash
# Installs the build into a staging directory as `cmake --install` would for
# /usr and checks the result: every file in its place, a valid desktop entry,
# the icons, manual pages that man reads without warnings, and the installed
# commands working from another directory (the launcher plays the demo in
# its data directory, kivurel-capture finds that data by itself).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/release_support.sh"

build="$(dirname "${KIVUREL_BINARY:?}")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
DESTDIR="$tmp/stage" cmake --install "$build" --prefix /usr > "$tmp/install.log" ||
  { cat "$tmp/install.log"; fail "cmake --install"; }
usr="$tmp/stage/usr"

for file in bin/kivurel bin/kivurel-capture libexec/kivurel/kivurel share/kivurel/kivurel.mp3 \
            share/applications/invalid.kivurel.Kivurel.desktop share/metainfo/invalid.kivurel.Kivurel.metainfo.xml \
            share/man/man6/kivurel.6.gz share/man/man1/kivurel-capture.1.gz \
            share/doc/kivurel/README.md share/doc/kivurel/LICENSE; do
  [ -s "$usr/$file" ] || fail "$file is not installed"
done
for command in bin/kivurel bin/kivurel-capture libexec/kivurel/kivurel; do
  [ -x "$usr/$command" ] || fail "$command is not executable"
done
cmp -s "$build/data/kivurel.mp3" "$usr/share/kivurel/kivurel.mp3" || fail "the installed music differs from the build's"
diff <(cd "$build/data/GFX" && ls) <(cd "$usr/share/kivurel/GFX" && ls) ||
  fail "the installed pictures are not exactly the build's"
echo "ok: the commands, the data, the desktop entry, the manual pages and the documents are installed"

desktop-file-validate "$usr/share/applications/invalid.kivurel.Kivurel.desktop" || fail "desktop-file-validate"
for size in 48 256; do
  read -r width height color_type < <(png_header "$usr/share/icons/hicolor/${size}x$size/apps/kivurel.png")
  [ "$width $height $color_type" = "$size $size 6" ] ||
    fail "the ${size}x$size icon is ${width}x$height with PNG colour type $color_type (want RGBA)"
done
echo "ok: the desktop entry is valid and the icons are RGBA PNGs of 48 and 256 pixels"

for page in man6/kivurel.6.gz man1/kivurel-capture.1.gz; do
  [ "$(gzip -dc "$usr/share/man/$page" | head -c 3)" = ".TH" ] || fail "$page is not a manual page"
  warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$usr/share/man/$page" 2>&1 > /dev/null)"
  [ -z "$warnings" ] || fail "man warns about $page: $warnings"
done
echo "ok: man reads both manual pages without a warning"

# shellcheck source=/dev/null
source "$build/release.env"
[ "$("$usr/bin/kivurel" --version)" = "kivurel $KIVUREL_VERSION" ] || fail "kivurel --version does not say $KIVUREL_VERSION"
metainfo_matches "$usr/share/metainfo/invalid.kivurel.Kivurel.metainfo.xml" "$KIVUREL_VERSION"
"$usr/bin/kivurel" an-argument 2> /dev/null
[ $? -eq 2 ] || fail "kivurel with an argument does not end with status 2"
demo_runs "$usr/bin/kivurel" "$usr/share/kivurel" "$usr/libexec/kivurel/kivurel"

# The staging tree holds no build-tree data beside it: the still can only
# come from the installed data directory.
mkdir "$tmp/elsewhere"
(cd "$tmp/elsewhere" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$usr/bin/kivurel-capture" --stills 0.5 \
   --stills-dir shots > ../capture.log 2>&1) || { cat "$tmp/capture.log"; fail "kivurel-capture --stills 0.5"; }
read -r width height color_type < <(png_header "$tmp/elsewhere/shots/still-000.50.png")
[ "$width x $height" = "640 x 400" ] || fail "kivurel-capture wrote no 640x400 still"
echo "ok: the installed kivurel-capture found the installed data and wrote a still"
