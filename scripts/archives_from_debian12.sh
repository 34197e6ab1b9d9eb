#!/bin/bash
# The release archives, made from these sources on a system whose own build
# would need a newer glibc than they promise (Debian 13, where package.sh
# makes the Debian packages but no archive): runs ./package.sh in a minimal
# Debian 12 made here with debootstrap, on a copy of the sources, and writes
# what it makes to dist/debian12/: the archive, and Debian 12's packages,
# which install on Debian 12 and 13 alike.
#
#   sudo scripts/archives_from_debian12.sh               the x86-64 archive
#   sudo scripts/archives_from_debian12.sh --arch arm64  the aarch64 one
#
# The Debian 12 system stays in /var/tmp/kivurel-debian12 for the next run
# (rm -rf it when done); its packages come from deb.debian.org, with the
# security and stable updates, brought up to date on every run: the
# archive carries copies of the libraries.
#   KIVUREL_DEBIAN12_ROOT   where the Debian 12 system is kept
#   KIVUREL_DEBIAN_MIRROR   the Debian mirror debootstrap and apt use there
#   KIVUREL_DEBIAN_SECURITY the mirror of Debian's security updates
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
usage="usage: archives_from_debian12.sh [--arch ARCH]   (ARCH: arm64 for 64-bit ARM)"
case "${1:-}" in
  --arch) [ -n "${2:-}" ] || { echo "$usage" >&2; exit 2; } ;;
  "") ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "archives_from_debian12.sh: debootstrap and chroot need root: run it with sudo" >&2; exit 1; }
install_packages debootstrap
target="${KIVUREL_DEBIAN12_ROOT:-/var/tmp/kivurel-debian12}"
mirror="${KIVUREL_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
security="${KIVUREL_DEBIAN_SECURITY:-http://deb.debian.org/debian-security}"
in_debian12() {
  chroot "$target" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

# A half-made system (debootstrap stopped) is made again from the start.
if [ ! -e "$target/etc/kivurel-debian12" ]; then
  echo "kivurel: making a minimal Debian 12 in $target (debootstrap from $mirror; a few minutes)"
  rm -rf "$target.new"
  debootstrap --variant=minbase bookworm "$target.new" "$mirror" > "$target.log" 2>&1 ||
    { tail -20 "$target.log"; echo "archives_from_debian12.sh: debootstrap failed; its output is in $target.log" >&2; exit 1; }
  printf 'deb %s %s main\n' "$mirror" bookworm "$mirror" bookworm-updates "$security" bookworm-security \
    > "$target.new/etc/apt/sources.list"
  touch "$target.new/etc/kivurel-debian12"
  rm -rf "$target"
  mv "$target.new" "$target"
fi

# apt there wants a terminal of its own for its log.
mount -t proc proc "$target/proc"
mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$target/dev/pts"
trap 'umount "$target/dev/pts" "$target/proc"' EXIT
echo "kivurel: bringing Debian 12 there up to date (apt-get upgrade)"
{ in_debian12 apt-get update -q && in_debian12 apt-get upgrade -y -q; } > "$target.log" 2>&1 ||
  { tail -20 "$target.log"; echo "archives_from_debian12.sh: apt-get failed in Debian 12; its output is in $target.log" >&2; exit 1; }
echo "kivurel: copying the sources to $target/root/kivurel"
copy_sources "$target/root/kivurel"
echo "kivurel: ./package.sh $* in Debian 12"
in_debian12 /bin/bash -c 'cd /root/kivurel && ./package.sh "$@"' package.sh "$@"

dist="$KIVUREL_ROOT/dist/debian12"
mkdir -p "$dist"
cp "$target"/root/kivurel/dist/* "$dist/"
# Owned as the sources are, not by root.
chown -R --reference="$KIVUREL_ROOT" "$KIVUREL_ROOT/dist"
echo "kivurel: Debian 12's release files are in $dist:"
ls -1 "$dist"
