#!/usr/bin/env bash
# `make install DESTDIR=...` lays out exactly the program, the menu entry, the metadata, the icon in
# every size (each PNG really that size), the manual page made from --help, the Debian documents, the
# window's translations, the headless service's units and the alerting rules.
#   install_layout_test.sh BUILD-FOLDER
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null

expected=(
  usr/bin/kestrune
  usr/libexec/kestrune/kestrune-headless
  usr/share/applications/org.kestrune.Kestrune.desktop
  usr/share/metainfo/org.kestrune.Kestrune.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/org.kestrune.Kestrune.svg
  usr/share/man/man1/kestrune.1.gz
  usr/share/doc/kestrune/copyright
  usr/share/doc/kestrune/changelog.gz
  usr/share/kestrune/translations/kestrune_de.qm
  usr/share/kestrune/kestrune.rules.yml
  usr/lib/systemd/system/kestrune-headless.service
  usr/lib/systemd/user/kestrune-headless.service
)
sizes=(16 22 24 32 48 64 128 256)
for s in "${sizes[@]}"; do expected+=("usr/share/icons/hicolor/${s}x${s}/apps/org.kestrune.Kestrune.png"); done

diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort) ||
  { echo "FAIL: the installed files differ from the expected list (< expected, > installed)"; exit 1; }

fail=0
for s in "${sizes[@]}"; do
  got=$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${s}x${s}/apps/org.kestrune.Kestrune.png")
  [ "$got" = "${s}x${s}" ] || { echo "FAIL: the ${s}x${s} icon is $got"; fail=1; }
done
[ -x "$root/usr/bin/kestrune" ] || { echo "FAIL: the program is not executable"; fail=1; }
find "$root" -mindepth 1 -type d ! -perm 755 | grep . && { echo "FAIL: directories above are not 0755"; fail=1; }

# The system unit runs the installed program under hardening systemd rates OK or better (exposure under
# 5.0), and the rules load.
for unit in system user; do
  grep -qx 'ExecStart=/usr/bin/kestrune --headless --listen 127.0.0.1:9731' \
    "$root/usr/lib/systemd/$unit/kestrune-headless.service" || { echo "FAIL: the $unit unit runs something else"; fail=1; }
done
systemd-analyze security --offline=true --threshold=49 "$root/usr/lib/systemd/system/kestrune-headless.service" \
  >"$root/security.txt" 2>&1 || { tail -n 3 "$root/security.txt"; echo "FAIL: the system unit is rated worse than OK"; fail=1; }
rm -f "$root/security.txt"
promtool check rules "$root/usr/share/kestrune/kestrune.rules.yml" >/dev/null || { echo "FAIL: promtool rejects the rules"; fail=1; }

# The manual page carries the same options as --help, and the version.
page=$(zcat "$root/usr/share/man/man1/kestrune.1.gz")
while read -r option; do
  grep -qF -- "${option//-/\\-}" <<<"$page" || { echo "FAIL: the manual page lacks $option"; fail=1; }
done < <("$root/usr/bin/kestrune" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u)
version=$("$root/usr/bin/kestrune" --version | awk '{print $2}')
grep -qF "$version" <<<"$page" || { echo "FAIL: the manual page does not name version $version"; fail=1; }
[ $fail -eq 0 ] && echo "installed exactly ${#expected[@]} files"
exit $fail
