#!/usr/bin/env bash
# Runs the install rules of a built tree into scratch folders and checks where each file lands:
# a system prefix starts the agent for every login, a prefix inside the home folder for that
# user's logins only.
# Usage: check-install.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/desktop-entry.sh"
build=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
home=$scratch/home

# CASE PREFIX HOME XDG_CONFIG_HOME EXPECTED_AUTOSTART_FOLDER ('-' for unset)
cases=(
  "system         /usr/local       $home -           /etc/xdg/autostart"
  "user           $home/.local     $home -           $home/.config/autostart"
  "user-xdg       $home/.local     $home $scratch/cf $scratch/cf/autostart"
  "beside-home    $scratch/home2   $home -           /etc/xdg/autostart"
  "no-home        $home/.local     -     -           /etc/xdg/autostart"
)
for row in "${cases[@]}"; do
  read -r name prefix user_home config_home autostart <<<"$row"
  destdir=$scratch/dest-$name
  environment=(-u HOME -u XDG_CONFIG_HOME DESTDIR="$destdir")
  [ "$user_home" = - ] || environment+=(HOME="$user_home")
  [ "$config_home" = - ] || environment+=(XDG_CONFIG_HOME="$config_home")
  # Named components keep the build's own install_manifest.txt, which `make uninstall` reads;
  # the two are what `make install` installs.
  for component in Unspecified GnomeShellExtension; do
    env "${environment[@]}" cmake --install "$build" --prefix "$prefix" --component $component \
      >>"$scratch/$name.log" 2>&1 || { cat "$scratch/$name.log" >&2; fail "$name: install failed"; }
  done

  extension=$prefix/share/gnome-shell/extensions/tavi@tavi.github.io
  forms=$prefix/share/tavi/gnome-shell-extension
  expected=("$prefix/bin/tavi" "$prefix/share/icons/hicolor/scalable/apps/tavi.svg"
            "$prefix/share/applications/tavi.desktop" "$autostart/tavi.desktop"
            "$extension/metadata.json" "$extension/extension.js"
            "$forms/43/metadata.json" "$forms/43/extension.js" "$forms/45/metadata.json" "$forms/45/extension.js")
  diff <(printf '%s\n' "${expected[@]}" | sort) \
    <(sort "$build/install_manifest_Unspecified.txt" "$build/install_manifest_GnomeShellExtension.txt") ||
    fail "$name: installed files differ from the expected ones"
  [ "$(find "$destdir" -type f | wc -l)" -eq ${#expected[@]} ] || fail "$name: stray files under DESTDIR"
  [ -x "$destdir$prefix/bin/tavi" ] || fail "$name: binary not executable"
  check_entry "$destdir$prefix/share/applications/tavi.desktop" "$prefix/bin/tavi"
  check_entry "$destdir$autostart/tavi.desktop" "$prefix/bin/tavi"
  check_icon "$destdir$prefix/share/icons/hicolor/scalable/apps/tavi.svg"
  check_extension "$destdir$extension"
  check_extension_forms "$destdir$forms"
  check_extension_agent "$destdir$extension" "$prefix/bin/tavi"
  check_extension_agent "$destdir$forms" "$prefix/bin/tavi"
  echo "$name: ok"
done
