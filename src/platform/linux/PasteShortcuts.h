#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/Events.h"

namespace tavi {

// Terminal emulators leave Ctrl+V to the program inside them (a shell then inserts the next key
// literally) and paste on a shortcut of their own. The paste shortcut of the application whose
// X11 window class (the second string of WM_CLASS) or Wayland app id is `windowClass`, compared
// without case: a known terminal's own, Ctrl+V for everything else.
PasteShortcut pasteShortcutForWindowClass(std::string_view windowClass);

// The three paste shortcuts, the only keys a backend that types for other applications through
// the compositor will type.
enum class PasteKeys { ControlV, ControlShiftV, ShiftInsert };
// Which of them a press of `virtualKey` with exactly `flags` is; nothing for any other key.
std::optional<PasteKeys> pasteKeysOf(int virtualKey, std::uint64_t flags);

}  // namespace tavi
