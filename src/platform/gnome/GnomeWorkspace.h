#pragma once

#include <memory>

#include "platform/DesktopServices.h"
#include "platform/qt/QtFileIcons.h"

namespace tavi {

class GnomeShell;

// The other applications as the shell sees them, Wayland's and XWayland's alike: an
// application is the window that had the focus, remembered by the shell's window id.
class GnomeWorkspace : public Workspace {
public:
    explicit GnomeWorkspace(std::shared_ptr<GnomeShell> shell) : shell_(std::move(shell)) {}

    std::optional<ApplicationHandle> frontmostApplication() override;
    void activate(const ApplicationHandle& application) override;
    bool isRunning(const ApplicationHandle& application) override;
    PasteShortcut frontmostPasteShortcut() override;
    Image iconForFile(const std::filesystem::path& file) override;
    void openURL(const std::string& url) override;

private:
    std::shared_ptr<GnomeShell> shell_;
    QtFileIcons icons_;
};

}  // namespace tavi
