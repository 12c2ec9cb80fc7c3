#pragma once

#include <memory>

#include "platform/DesktopServices.h"
#include "platform/qt/FrontWindowSource.h"
#include "platform/qt/QtFileIcons.h"

namespace tavi {

// The other applications as the session's front-window source sees them: an application is the
// window that had the focus, remembered by the session's handle. File icons come from the icon
// theme and URLs open through the desktop's handlers, alike in every session.
class QtWorkspace : public Workspace {
public:
    explicit QtWorkspace(std::shared_ptr<FrontWindowSource> windows) : windows_(std::move(windows)) {}

    std::optional<ApplicationHandle> frontmostApplication() override;
    void activate(const ApplicationHandle& application) override;
    bool isRunning(const ApplicationHandle& application) override;
    // Chosen by the front window's class (PasteShortcuts): Ctrl+V unless it is a terminal's.
    PasteShortcut frontmostPasteShortcut() override;
    Image iconForFile(const std::filesystem::path& file) override;
    void openURL(const std::string& url) override;

private:
    std::shared_ptr<FrontWindowSource> windows_;
    QtFileIcons icons_;
};

}  // namespace tavi
