#pragma once

#include <memory>
#include <optional>
#include <stop_token>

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
    // Whether the empty-folder alert is up. Shakes and menu actions still arrive inside its
    // modal loop, and each must not open another alert (or a dial) inside the first.
    bool folderAlertShown = false;
    std::unique_ptr<StatusItem> statusItem;
    std::optional<MonitorToken> escMonitor;
    std::shared_ptr<Menu> srcSubmenu;
    std::shared_ptr<Menu> modeSubmenu;
    std::shared_ptr<MenuItem> soundItem;
    // Stops the thumbnails being made for the open dial's folder when the dial closes or switches.
    std::stop_source thumbnailWork;

    // Runs the launch sequence once.
    void applicationDidFinishLaunching();

    void showDial();
    void closeDial();
    // Drops the thumbnail work still to do and gives the token for the next.
    std::stop_token restartThumbnailWork();

    void setupStatusItem();
    void menuWillOpen();
    void setSource(MenuItem& sender);
    void setMode(MenuItem& sender);
    void toggleSound(MenuItem& sender);
    void openAX();
    void openFDA();
};

}  // namespace tavi
