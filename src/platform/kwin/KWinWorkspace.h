#pragma once

#include <memory>

#include "platform/DesktopServices.h"
#include "platform/qt/QtFileIcons.h"

namespace tavi {

class KWinScript;

// The other applications as KWin sees them, Wayland's and XWayland's alike: an application is
// the window that had the focus, as the KWin script reported it.
class KWinWorkspace : public Workspace {
public:
    explicit KWinWorkspace(std::shared_ptr<KWinScript> script) : script_(std::move(script)) {}

    std::optional<ApplicationHandle> frontmostApplication() override;
    // Through a one-shot KWin script; returns before KWin has done it.
    void activate(const ApplicationHandle& application) override;
    bool isRunning(const ApplicationHandle& application) override;
    // Chosen by the front window's resource class (PasteShortcuts), as on X11.
    PasteShortcut frontmostPasteShortcut() override;
    Image iconForFile(const std::filesystem::path& file) override;
    void openURL(const std::string& url) override;

private:
    std::shared_ptr<KWinScript> script_;
    QtFileIcons icons_;
};

}  // namespace tavi
