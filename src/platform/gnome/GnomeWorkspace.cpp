/*
 * Answers questions about other windows through the shared GnomeShell, and leaves file icons and
 * URLs to the Qt helpers. The window id found by frontmostApplication travels inside the handle,
 * and activate and isRunning hand it back to the shell.
 */
#include "platform/gnome/GnomeWorkspace.h"

#include "platform/gnome/GnomeShell.h"
#include "platform/linux/PasteShortcuts.h"
#include "platform/qt/QtUrlOpener.h"

namespace tavi {

std::optional<ApplicationHandle> GnomeWorkspace::frontmostApplication() {
    auto window = shell_->frontWindow();
    // A failed call ends here too, so callers cannot tell it from an empty focus.
    if (!window) return std::nullopt;
    return ApplicationHandle{*window};
}

void GnomeWorkspace::activate(const ApplicationHandle& application) { shell_->activate(application.id); }

bool GnomeWorkspace::isRunning(const ApplicationHandle& application) { return shell_->hasWindow(application.id); }

// Wayland terminals are known by their app ids, XWayland's by their WM_CLASS, as on X11.
PasteShortcut GnomeWorkspace::frontmostPasteShortcut() {
    return pasteShortcutForWindowClass(shell_->frontWindowClass().value_or(""));
}

Image GnomeWorkspace::iconForFile(const std::filesystem::path& file) { return icons_.iconForFile(file); }

void GnomeWorkspace::openURL(const std::string& url) { openURLInDesktopHandler(url); }

}  // namespace tavi
