#pragma once

#include <functional>
#include <memory>

#include "platform/Platform.h"

class QApplication;

namespace tavi {

// The Linux desktop: makes the Qt application (on its X11 platform), builds every service and
// installs itself as the process's platform.
class DesktopPlatform : public Platform {
public:
    DesktopPlatform(int& argc, char** argv);
    ~DesktopPlatform() override;

    // Runs `didFinishLaunching` once the event loop has started, then the loop until quit.
    int run(std::function<void()> didFinishLaunching);

    Application& application() override { return *application_; }
    MainQueue& mainQueue() override { return *mainQueue_; }
    Settings& settings() override { return *settings_; }
    FileSystem& fileSystem() override { return *fileSystem_; }
    Workspace& workspace() override { return *workspace_; }
    Pasteboard& pasteboard() override { return *pasteboard_; }
    KeyEvents& keyEvents() override { return *keyEvents_; }
    EventMonitors& eventMonitors() override { return *eventMonitors_; }
    Haptics& haptics() override { return *haptics_; }
    Audio& audio() override { return *audio_; }
    ThumbnailGenerator& thumbnailGenerator() override { return *thumbnails_; }
    Screen& screen() override { return *screen_; }
    Alerts& alerts() override { return *alerts_; }
    Accessibility& accessibility() override { return *accessibility_; }
    StatusBar& statusBar() override { return *statusBar_; }
    Windowing& windowing() override { return *windowing_; }

private:
    std::unique_ptr<QApplication> qapp_;
    std::unique_ptr<Application> application_;
    std::unique_ptr<MainQueue> mainQueue_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<FileSystem> fileSystem_;
    std::unique_ptr<Workspace> workspace_;
    std::unique_ptr<Pasteboard> pasteboard_;
    std::unique_ptr<KeyEvents> keyEvents_;
    std::unique_ptr<EventMonitors> eventMonitors_;
    std::unique_ptr<Haptics> haptics_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<ThumbnailGenerator> thumbnails_;
    std::unique_ptr<Screen> screen_;
    std::unique_ptr<Alerts> alerts_;
    std::unique_ptr<Accessibility> accessibility_;
    std::unique_ptr<StatusBar> statusBar_;
    std::unique_ptr<Windowing> windowing_;
};

}  // namespace tavi
