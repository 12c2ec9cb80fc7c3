#pragma once

#include <string_view>

#include "platform/Events.h"

namespace tavi {

// Terminal emulators leave Ctrl+V to the program inside them (a shell then inserts the next key
// literally) and paste on a shortcut of their own. The paste shortcut of the application whose
// X11 window class (the second string of WM_CLASS) or Wayland application id is `windowClass`,
// compared without case: a known terminal's own, Ctrl+V for everything else.
PasteShortcut pasteShortcutForWindowClass(std::string_view windowClass);

}  // namespace tavi
