#pragma once

#include "platform/DesktopServices.h"
#include "platform/qt/QtFileIcons.h"

namespace tavi {

// The other applications as the window manager sees them (EWMH): an application is the window
// that was active, remembered by its id. URLs open through the desktop's handlers (QtUrlOpener).
class X11Workspace : public Workspace {
public:
    std::optional<ApplicationHandle> frontmostApplication() override;
    void activate(const ApplicationHandle& application) override;
    // Whether its window is still open: it exists and the window manager still manages it.
    bool isRunning(const ApplicationHandle& application) override;
    // Chosen by the active window's class (PasteShortcuts): Ctrl+V unless it is a terminal's.
    PasteShortcut frontmostPasteShortcut() override;
    Image iconForFile(const std::filesystem::path& file) override;
    void openURL(const std::string& url) override;

private:
    QtFileIcons icons_;
};

}  // namespace tavi
