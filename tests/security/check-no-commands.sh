#!/usr/bin/env bash
# No file name, folder name or clipboard text can reach a shell, a command line or a format
# string, because the agent's code calls nothing that takes one. Checked on the compiled objects
# (what the code really calls, whatever the spelling in the source), plus the one opener:
#  - no object of the agent calls system, popen, the exec family, posix_spawn, fork or wordexp,
#    nor a printf-style or syslog formatter;
#  - programs are started by the URL opener alone, which opens URLs (QDesktopServices) and asks
#    xdg-mime for a scheme's handler: QProcess with an argument list, never a command line
#    (startCommand) and never a shell;
#  - every address handed to the workspace service's openURL is a string literal in the source.
# Usage: check-no-commands.sh SOURCE_DIR OBJECT...   (CMake hands over the agent's objects: an
# argument may hold several, separated by ';')
set -euo pipefail
source=${1:?usage: check-no-commands.sh SOURCE_DIR OBJECT...}
shift
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

objects=()
for argument in "$@"; do
  IFS=';' read -ra listed <<<"$argument"
  objects+=("${listed[@]}")
done
[ ${#objects[@]} -gt 20 ] || { echo "FAIL: the agent's objects are missing (${#objects[@]} given)" >&2; exit 1; }

commands='^(system|popen|execl|execle|execlp|execv|execve|execvp|execvpe|fexecve|posix_spawnp?|fork|vfork|clone|wordexp)(@.*)?$'
formatters='^(printf|fprintf|dprintf|sprintf|snprintf|vprintf|vfprintf|vsprintf|vsnprintf|asprintf|vasprintf|syslog|vsyslog|__printf_chk|__fprintf_chk|__sprintf_chk|__snprintf_chk|__syslog_chk)(@.*)?$'
for object in "${objects[@]}"; do
  name=${object##*/CMakeFiles/}
  undefined=$(nm --undefined-only --format=posix "$object" | cut -d' ' -f1)
  demangled=$(c++filt <<<"$undefined")
  grep -Eq "$commands" <<<"$undefined" && fail "$name starts programs: $(grep -E "$commands" <<<"$undefined" | tr '\n' ' ')"
  grep -Eq "$formatters" <<<"$undefined" && fail "$name formats text: $(grep -E "$formatters" <<<"$undefined" | tr '\n' ' ')"
  grep -q '^QProcess::startCommand' <<<"$demangled" && fail "$name starts a command line"
  if grep -Eq '^(QProcess::|QDesktopServices::openUrl)' <<<"$demangled" && [[ $name != */QtUrlOpener.cpp.o ]]; then
    fail "$name starts programs or opens URLs outside the URL opener"
  fi
done
opener="$source/src/platform/qt/QtUrlOpener.cpp"
grep -Eq '"(/bin/)?(ba|da|z)?sh"|"-c"' "$opener" && fail "the URL opener starts a shell"

# Every address the agent opens is fixed in the source.
while IFS= read -r call; do
  [[ $call =~ openURL\(\" ]] || fail "an address built at run time is opened: $call"
done < <(grep -rn --include='*.cpp' --include='*.h' 'openURL(' "$source/src" | grep -v 'openURL(const std::string')
exit $status
