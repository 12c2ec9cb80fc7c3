#pragma once

#include "platform/Platform.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimAlerts.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimAudio.h"
#include "platform/sim/SimEventMonitors.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimHaptics.h"
#include "platform/sim/SimKeyEvents.h"
#include "platform/sim/SimMainQueue.h"
#include "platform/sim/SimPasteboard.h"
#include "platform/sim/SimScreen.h"
#include "platform/sim/SimSettings.h"
#include "platform/sim/SimStatusBar.h"
#include "platform/sim/SimThumbnailGenerator.h"
#include "platform/sim/SimWindowing.h"
#include "platform/sim/SimWorkspace.h"

namespace tavi {

// The simulated backend, for the unit tests. Implemented:
//  - every service of the seam, on a virtual clock (SimMainQueue), recording the clipboard,
//    keystrokes, drawing (RecordingCanvas), sounds and alerts; folders are scripted by the test.
// Missing:
//  - any real desktop, display or sound: nothing leaves the process.
//
// The deterministic platform: every service is public so tests can script and inspect it.
// Constructing one installs it; destroying it uninstalls it.
class SimPlatform : public Platform {
public:
    // The body runs after every member is built, so the platform is complete when installed.
    SimPlatform() { installPlatform(this); }
    // A destructor's body runs before the members are destroyed, so the platform is uninstalled
    // while its services still exist.
    ~SimPlatform() override { installPlatform(nullptr); }

    Application& application() override { return app; }
    MainQueue& mainQueue() override { return queue; }
    Settings& settings() override { return store; }
    FileSystem& fileSystem() override { return files; }
    Workspace& workspace() override { return work; }
    Pasteboard& pasteboard() override { return paste; }
    Pasteboard& primarySelection() override { return primary; }
    KeyEvents& keyEvents() override { return keys; }
    EventMonitors& eventMonitors() override { return monitors; }
    Haptics& haptics() override { return haptic; }
    Audio& audio() override { return sound; }
    ThumbnailGenerator& thumbnailGenerator() override { return thumbnails; }
    Screen& screen() override { return display; }
    Alerts& alerts() override { return alert; }
    Accessibility& accessibility() override { return trust; }
    StatusBar& statusBar() override { return bar; }
    Windowing& windowing() override { return windows; }

    // Members are built in this order and destroyed in reverse. The queue must stay ahead of the
    // pasteboards, keys and sound, which are constructed from it.
    SimMainQueue queue;
    SimApplication app;
    SimSettings store;
    SimFileSystem files;
    SimWorkspace work;
    SimPasteboard paste{queue};
    SimPasteboard primary{queue};
    SimKeyEvents keys{queue};
    // Must stay ahead of the monitors, which are constructed from it.
    SimWindowing windows;
    SimEventMonitors monitors{windows};
    SimHaptics haptic;
    SimAudio sound{queue};
    SimThumbnailGenerator thumbnails;
    SimScreen display;
    SimAlerts alert;
    SimAccessibility trust;
    SimStatusBar bar;
};

}  // namespace tavi
