#pragma once

#include <string>

namespace tavi {

// Opens `url` with the desktop's handler for it (QDesktopServices), but only when the desktop has
// an application for the URL's scheme: without that check an unknown scheme ends up in the web
// browser as a search. Asking xdg-mime can take a while, so it runs off the GUI thread and the
// URL opens back on it once the answer is in. Returns at once.
void openURLInDesktopHandler(const std::string& url);

}  // namespace tavi
