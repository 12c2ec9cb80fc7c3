#pragma once

#include <memory>
#include <optional>

#include "app/DialPanel.h"
#include "platform/DesktopServices.h"
#include "platform/Events.h"
#include "platform/Menus.h"
#include "shake/ShakeDetector.h"

namespace tavi {

class DialView;

// The agent's one long-lived object: launch and settings, the status menu, the dial session.
// Lives in a shared_ptr so callbacks can hold it weakly.
class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
public:
    AppDelegate();

    const std::shared_ptr<ShakeDetector> shake;
    // Filled exactly while a dial is open: the guard against opening a second one.
    std::unique_ptr<DialPanel> panel;
    std::shared_ptr<DialView> dial;
    std::optional<ApplicationHandle> target;
    std::unique_ptr<StatusItem> statusItem;
    std::optional<MonitorToken> escMonitor;
    std::shared_ptr<Menu> srcSubmenu;
    std::shared_ptr<Menu> modeSubmenu;
    std::shared_ptr<MenuItem> soundItem;

    // Runs the launch sequence once.
    void applicationDidFinishLaunching();

    void showDial();
    void closeDial();

    void setupStatusItem();
    void menuWillOpen();
    void setSource(MenuItem& sender);
    void setMode(MenuItem& sender);
    void toggleSound(MenuItem& sender);
    void openAX();
    void openFDA();
};

}  // namespace tavi
