#!/usr/bin/env bash
# The Debian package as a user gets it: built by CPack from the finished build, checked by lintian
# (errors fail; the notes left are listed in docs/reliability.md), then installed with dpkg -i into a
# throwaway root and run from there. The throwaway root is this system seen through an overlay whose
# writable layer is a tmpfs, entered with chroot inside a private mount namespace: dpkg writes its
# database and files into the tmpfs, and nothing reaches the real system.
#   package_test.sh BUILD-FOLDER      (exit 77: skipped, needs root for the mount namespace)
set -euo pipefail

if [ "${1:-}" != --inside ]; then
  [ "$(id -u)" -eq 0 ] || { echo "skipped: needs root for the mount namespace"; exit 77; }
  exec unshare --mount --fork -- bash "$0" --inside "$(realpath "$1")"
fi
build=$2
work=$(mktemp -d)
finish() {
  umount -R "$work/tree" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "--- $*"; }
mount --make-rprivate /

step "build the package"
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(find "$work/out" -maxdepth 1 -name 'kestrune_*.deb')
[ -n "$deb" ] || fail "no kestrune_*.deb in $work/out"
dpkg-deb --info "$deb"
depends=$(dpkg-deb --field "$deb" Depends)
for library in libqt6widgets6 libsensors5 libcurl4 libnl-route-3-200 libc6; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done

step "lintian"
# Warnings are shown (docs/reliability.md lists the ones left and why); only an error fails. Lintian also
# remarks that it runs as root, which is what this test needs.
lintian --fail-on error --display-level '>=warning' --tag-display-limit 0 "$deb" || fail "lintian found errors"

step "install with dpkg -i into a throwaway root"
mkdir "$work/tree"
mount -t tmpfs kestrune-package "$work/tree"
mkdir "$work/tree/upper" "$work/tree/scratch" "$work/tree/root"
mount -t overlay overlay -o "lowerdir=/,upperdir=$work/tree/upper,workdir=$work/tree/scratch" "$work/tree/root"
root=$work/tree/root
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
[ ! -e "$root/usr/bin/kestrune" ] || fail "the system already has /usr/bin/kestrune; the test needs it absent"
cp "$deb" "$root/tmp/kestrune.deb"
chroot "$root" dpkg -i /tmp/kestrune.deb || fail "dpkg -i failed"

step "the installed program answers"
installed() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }
[ "$(installed sh -c 'command -v kestrune')" = /usr/bin/kestrune ] || fail "kestrune is not on the PATH as /usr/bin/kestrune"
version=$(installed kestrune --version)
echo "$version"
[[ "$version" =~ ^kestrune\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "unexpected --version: $version"
[ "${version#kestrune }" = "$(dpkg-deb --field "$deb" Version)" ] || fail "--version differs from the package version"
help=$(installed kestrune --help)
grep -q '^Usage: kestrune' <<<"$help" || fail "unexpected --help: $help"
if grep -q -- '--json' <<<"$help"; then
  installed kestrune --json --simulate | python3 -c 'import json, sys; json.load(sys.stdin)' ||
    fail "--json --simulate did not print JSON"
fi
installed man -w kestrune >/dev/null || fail "man cannot find the kestrune page"
installed dpkg -r kestrune >/dev/null || fail "dpkg -r failed"
[ ! -e "$root/usr/bin/kestrune" ] || fail "dpkg -r left /usr/bin/kestrune"
echo "package installed, ran and removed"
