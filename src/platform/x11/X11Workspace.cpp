/*
 * Answers questions about other applications by way of their X windows, and passes icons and URLs
 * on to the Qt helpers. Each window call gets its own X11Windows and keeps no state between calls;
 * off X11 it reports nothing, or does nothing.
 */
#include "platform/x11/X11Workspace.h"

#include "platform/linux/PasteShortcuts.h"
#include "platform/qt/QtUrlOpener.h"
#include "platform/x11/X11Windows.h"

namespace tavi {

std::optional<ApplicationHandle> X11Workspace::frontmostApplication() {
    auto windows = X11Windows::forApplication();
    if (!windows) return std::nullopt;
    auto active = windows->activeWindow();
    if (!active) return std::nullopt;
    return ApplicationHandle{*active};
}

void X11Workspace::activate(const ApplicationHandle& application) {
    // Handles made by frontmostApplication() hold a 32-bit window id, so narrowing loses nothing.
    if (auto windows = X11Windows::forApplication()) windows->activate(static_cast<std::uint32_t>(application.id));
}

bool X11Workspace::isRunning(const ApplicationHandle& application) {
    auto windows = X11Windows::forApplication();
    return windows && windows->isOpenClient(static_cast<std::uint32_t>(application.id));
}

PasteShortcut X11Workspace::frontmostPasteShortcut() {
    auto windows = X11Windows::forApplication();
    // A missing connection, active window or class falls through to the empty class name below.
    const auto active = windows ? windows->activeWindow() : std::nullopt;
    const auto windowClass = active ? windows->windowClass(*active) : std::nullopt;
    return pasteShortcutForWindowClass(windowClass.value_or(""));
}

Image X11Workspace::iconForFile(const std::filesystem::path& file) { return icons_.iconForFile(file); }

void X11Workspace::openURL(const std::string& url) { openURLInDesktopHandler(url); }

}  // namespace tavi
