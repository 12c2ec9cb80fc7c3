# Helpers shared by the packaging checks; sourced, not run.

fail() { echo "$(basename "$0"): $*" >&2; exit 1; }

# The value of KEY in the [Desktop Entry] group of FILE (empty when absent).
entry_value() {
  awk -v key="$2" '
    /^\[/ { group = $0; next }
    group == "[Desktop Entry]" && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
  ' "$1"
}

# Checks a desktop entry of the agent: valid, launching EXECUTABLE with no arguments, and asking
# KWin for fake input (the paste keystroke on Plasma on Wayland), which KWin grants to the
# program that an entry's Exec names by its full path.
check_entry() {
  local file=$1 executable=$2
  [ -f "$file" ] || fail "missing $file"
  desktop-file-validate "$file" || fail "$file is not a valid desktop entry"
  local key expected actual
  while read -r key expected; do
    actual=$(entry_value "$file" "$key")
    [ "$actual" = "$expected" ] || fail "$file: $key is '$actual', expected '$expected'"
  done <<EOT
Type Application
Name Tavi
Exec $executable
TryExec $executable
Icon tavi
NoDisplay false
X-KDE-Wayland-Interfaces org_kde_kwin_fake_input
EOT
  [[ ";$(entry_value "$file" Categories)" == *";Utility;"* ]] || fail "$file: Categories lacks Utility"
  [ -n "$(entry_value "$file" Comment)" ] || fail "$file: no Comment"
  # Thai script is U+0E00..U+0E7F, UTF-8 bytes E0 B8 80 .. E0 B9 BF.
  entry_value "$file" 'Comment[th]' | LC_ALL=C grep -q $'\xe0[\xb8\xb9]' || fail "$file: Comment[th] has no Thai text"
}

# Checks the icon: well-formed SVG with the accent orange.
check_icon() {
  [ -f "$1" ] || fail "missing $1"
  xmllint --noout "$1" || fail "$1 is not well-formed XML"
  xmllint --xpath 'local-name(/*)' "$1" | grep -qx svg || fail "$1 is not an SVG image"
  grep -qi '#ff5400' "$1" || fail "$1 does not use the accent orange"
}

# An extension folder: both files, the metadata naming UUID.
check_extension_files() {
  local folder=$1 uuid=$2
  [ -f "$folder/metadata.json" ] && [ -f "$folder/extension.js" ] || fail "missing extension files in $folder"
  grep -q "\"uuid\": \"$uuid\"" "$folder/metadata.json" || fail "$folder/metadata.json does not name $uuid"
}

# The GNOME Shell extension folder: named by the uuid its metadata gives, made for the GNOME Shell
# of this machine where there is one.
check_extension() {
  local folder=$1
  check_extension_files "$folder" "$(basename "$folder")"
  if command -v gnome-shell >/dev/null; then
    local major
    major=$(gnome-shell --version | grep -o '[0-9]\+' | head -1)
    grep -q "\"$major\"" "$folder/metadata.json" || fail "the extension is not made for GNOME Shell $major"
  fi
}

# Each extension.js below FOLDER serves the agent PROGRAM alone, the one installed beside it.
check_extension_agent() {
  local folder=$1 program=$2 file
  while IFS= read -r file; do
    grep -qxF "const AGENT_PROGRAM = '$program';" "$file" || fail "$file does not name $program"
  done < <(find "$folder" -name extension.js)
}

# The folder of the extension's two forms: 43/ a script for GNOME 43 and 44, 45/ an ES module for
# GNOME 45 to 51, each listing exactly those releases.
check_extension_forms() {
  local forms=$1 row form versions listed
  for row in "43 43,44" "45 45,46,47,48,49,50,51"; do
    read -r form versions <<<"$row"
    check_extension_files "$forms/$form" tavi@tavi.github.io
    listed=$(tr -d ' \n"' <"$forms/$form/metadata.json" | sed -n 's/.*shell-version:\[\([^]]*\)\].*/\1/p')
    [ "$listed" = "$versions" ] || fail "$forms/$form/metadata.json lists GNOME Shell '$listed', not $versions"
  done
  grep -q '^import ' "$forms/45/extension.js" || fail "$forms/45/extension.js is no ES module"
  ! grep -q '^import \|^export ' "$forms/43/extension.js" || fail "$forms/43/extension.js is no script"
}
