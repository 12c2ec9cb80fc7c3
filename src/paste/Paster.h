#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/DesktopServices.h"

namespace tavi {

// Pastes chosen files into the application in front, on the user's behalf.
namespace Paster {

// Brings `target` forward (when given) and then, on the main queue, pastes the files one at a
// time in list order: each goes alone on the pasteboard and is followed by the paste shortcut
// of the application in front at that moment (for one that pastes the primary selection, the
// file goes there too). A file's keystroke is skipped when its write failed or another client
// has taken what the shortcut pastes from since; the run stops once a given target has gone.
// Returns at once. A run cannot be cancelled, and two runs interleave.
void deliver(std::vector<std::filesystem::path> files, std::optional<ApplicationHandle> target);

}  // namespace Paster
}  // namespace tavi
