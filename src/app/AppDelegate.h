#pragma once

#include <memory>
#include <optional>

#include "platform/ApplicationHandle.h"
#include "platform/Menu.h"
#include "platform/MonitorToken.h"
#include "platform/StatusItem.h"
#include "shake/ShakeDetector.h"

namespace tavi {

// The agent's one long-lived object: launch and settings, the status menu, the dial session.
// Lives in a shared_ptr so callbacks can hold it weakly.
class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
public:
    AppDelegate();

    const std::shared_ptr<ShakeDetector> shake;
    std::optional<ApplicationHandle> target;
    std::unique_ptr<StatusItem> statusItem;
    std::optional<MonitorToken> escMonitor;
    std::shared_ptr<Menu> srcSubmenu;
    std::shared_ptr<Menu> modeSubmenu;
    std::shared_ptr<MenuItem> soundItem;

    // Runs the launch sequence once.
    void applicationDidFinishLaunching();
    void setupStatusItem();
    void showDial();
};

}  // namespace tavi
