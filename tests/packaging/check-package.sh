#!/usr/bin/env bash
# Builds the Debian package from a built tree, unpacks it into a scratch root and checks what it
# installs, that the binary's libraries all resolve, and what the package depends on.
# Usage: check-package.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/desktop-entry.sh"
build=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
shopt -s nullglob
debs=("$scratch"/out/tavi_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one tavi_*.deb, found ${#debs[@]}"
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
binary=$root/usr/bin/tavi
[ -x "$binary" ] || fail "no executable usr/bin/tavi in the package"
check_entry "$root/usr/share/applications/tavi.desktop" /usr/bin/tavi
check_entry "$root/etc/xdg/autostart/tavi.desktop" /usr/bin/tavi
check_icon "$root/usr/share/icons/hicolor/scalable/apps/tavi.svg"
check_extension_forms "$root/usr/share/tavi/gnome-shell-extension"
check_extension_agent "$root/usr/share/tavi/gnome-shell-extension" /usr/bin/tavi
dpkg-deb -e "$deb" "$scratch/control"

# The extension folder GNOME Shell reads is no file of the package: the maintainer scripts link
# it to the form for the GNOME Shell installed, at configure and when gnome-shell comes or goes.
link=$root/usr/share/gnome-shell/extensions/tavi@tavi.github.io
[ ! -e "$link" ] || fail "the package ships the extension folder for one GNOME Shell"
grep -qx 'interest-noawait /usr/bin/gnome-shell' "$scratch/control/triggers" ||
  fail "no trigger on gnome-shell"
for action in configure triggered; do
  DPKG_ROOT=$root "$scratch/control/postinst" $action || fail "postinst $action failed"
  [ -L "$link" ] || fail "postinst $action made no link $link"
  check_extension "$link"
done
DPKG_ROOT=$root "$scratch/control/postrm" upgrade || fail "postrm upgrade failed"
[ -L "$link" ] || fail "an upgrade removed the extension link"
DPKG_ROOT=$root "$scratch/control/postrm" remove || fail "postrm remove failed"
[ ! -e "$link" ] && [ ! -L "$link" ] || fail "removing the package left $link"
mkdir "$link"
DPKG_ROOT=$root "$scratch/control/postinst" configure 2>/dev/null || fail "postinst failed beside a folder of the user's"
[ -d "$link" ] && [ ! -L "$link" ] || fail "postinst replaced a folder it did not make"
rmdir "$link"
grep -qx /etc/xdg/autostart/tavi.desktop "$scratch/control/conffiles" ||
  fail "the autostart entry is not a conffile"

ldd "$binary" >"$scratch/ldd.txt" || fail "ldd failed on the packaged binary"
! grep 'not found' "$scratch/ldd.txt" || fail "the packaged binary has unresolved libraries"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/[[:space:]]//g' | grep -v '^$')
! grep -- '-dev$' <<<"$names" || fail "the package depends on development packages"
depends_on() { grep -qx "$1" <<<"$names"; }
for package in fonts-noto-core fonts-thai-tlwg qt6-image-formats-plugins; do
  depends_on "$package" || fail "Depends lacks $package"
done

# The package owning each library the binary links must be a dependency. dpkg knows a file by
# the path its package ships, which on a merged /usr system may differ from the resolved one.
owner() {
  local path candidate
  for path in "$1" "$(readlink -f "$1")"; do
    for candidate in "$path" "${path#/usr}" "/usr$path"; do
      dpkg -S "$candidate" 2>/dev/null | sed -n '1s/[:,].*//p' | grep . && return
    done
  done
  fail "no package owns $1"
}
for library in $(objdump -p "$binary" | awk '$1 == "NEEDED" { print $2 }'); do
  path=$(awk -v lib="$library" '$1 == lib { print $3 }' "$scratch/ldd.txt")
  package=$(owner "$path")
  depends_on "$package" || fail "Depends lacks $package, which ships $library"
done
echo "package checks passed"
