/*
 * Answers from what the shared KWin script has reported, with its window handles serving as
 * application ids, and leaves icons and links to the Qt helpers.
 */
#include "platform/kwin/KWinWorkspace.h"

#include "platform/kwin/KWinScript.h"
#include "platform/linux/PasteShortcuts.h"
#include "platform/qt/QtUrlOpener.h"

namespace tavi {

std::optional<ApplicationHandle> KWinWorkspace::frontmostApplication() {
    // Reports start only once the script is loaded, and the methods below do not load it
    // themselves.
    script_->load();
    const auto window = script_->activeWindow();
    if (!window) return std::nullopt;
    return ApplicationHandle{*window};
}

void KWinWorkspace::activate(const ApplicationHandle& application) { script_->activate(application.id); }

bool KWinWorkspace::isRunning(const ApplicationHandle& application) { return script_->hasWindow(application.id); }

PasteShortcut KWinWorkspace::frontmostPasteShortcut() {
    return pasteShortcutForWindowClass(script_->activeWindowClass().toStdString());
}

Image KWinWorkspace::iconForFile(const std::filesystem::path& file) { return icons_.iconForFile(file); }

void KWinWorkspace::openURL(const std::string& url) { openURLInDesktopHandler(url); }

}  // namespace tavi
