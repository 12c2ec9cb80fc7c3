/*
 * Forwards window questions to the session's front-window source, and icons and URLs to their own
 * helpers.
 */
#include "platform/qt/QtWorkspace.h"

#include "platform/linux/PasteShortcuts.h"
#include "platform/qt/QtUrlOpener.h"

namespace tavi {

std::optional<ApplicationHandle> QtWorkspace::frontmostApplication() {
    const auto window = windows_->frontWindow();
    if (!window) return std::nullopt;
    // The id wrapped here is what activate() and isRunning() later hand back to the source.
    return ApplicationHandle{*window};
}

void QtWorkspace::activate(const ApplicationHandle& application) { windows_->activate(application.id); }

// This asks about the one remembered window, not about its process.
bool QtWorkspace::isRunning(const ApplicationHandle& application) { return windows_->hasWindow(application.id); }

PasteShortcut QtWorkspace::frontmostPasteShortcut() {
    return pasteShortcutForWindowClass(windows_->frontWindowClass().value_or(""));
}

Image QtWorkspace::iconForFile(const std::filesystem::path& file) { return icons_.iconForFile(file); }

void QtWorkspace::openURL(const std::string& url) { openURLInDesktopHandler(url); }

}  // namespace tavi
