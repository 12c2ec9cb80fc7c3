#pragma once

#include <QPoint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/qt/QtTrayLook.h"
#include "platform/qt/QtWindowSystem.h"

class QApplication;

namespace tavi {

class WaylandConnection;

// The session TAVI_SESSION names cannot start here, or it names none; what() says why.
class SessionUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The Linux desktop's composition root: makes the Qt application, picks the backend of each
// service (Qt, the session's own, PulseAudio, Linux) and installs itself as the process's
// platform. Throws SessionUnavailable when the session TAVI_SESSION forces cannot start.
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
    Workspace& workspace() override { return *session_.workspace; }
    Pasteboard& pasteboard() override { return *session_.pasteboard; }
    Pasteboard& primarySelection() override { return *session_.primarySelection; }
    KeyEvents& keyEvents() override { return *session_.keyEvents; }
    EventMonitors& eventMonitors() override { return *session_.eventMonitors; }
    Haptics& haptics() override { return *haptics_; }
    Audio& audio() override { return *audio_; }
    ThumbnailGenerator& thumbnailGenerator() override { return *thumbnails_; }
    Screen& screen() override { return *screen_; }
    Alerts& alerts() override { return *alerts_; }
    Accessibility& accessibility() override { return *session_.accessibility; }
    StatusBar& statusBar() override { return *statusBar_; }
    Windowing& windowing() override { return *session_.windowing; }

private:
    struct SessionServices {
        // The agent's own Wayland connection, where the session's services use one; it outlives them.
        std::shared_ptr<WaylandConnection> wayland = nullptr;
        std::unique_ptr<Workspace> workspace;
        std::unique_ptr<KeyEvents> keyEvents;
        std::unique_ptr<EventMonitors> eventMonitors;
        std::unique_ptr<Accessibility> accessibility;
        // Empty where the session has no embedding trays.
        QtTrayLookFactory embeddingTray = nullptr;
        // Where the tray menu opens, when Qt's own idea of the pointer is not to be trusted.
        std::function<QPoint()> menuPointer = nullptr;
        // What Qt's override-redirect panels need of the window system; empty where the panels are
        // the session's own.
        std::unique_ptr<QtWindowSystem> windowSystem = nullptr;
        std::unique_ptr<Pasteboard> pasteboard = nullptr;
        std::unique_ptr<Pasteboard> primarySelection = nullptr;
        std::unique_ptr<Windowing> windowing = nullptr;
    };
    // A kind of desktop session: its name for TAVI_SESSION, how it is recognised, and how its
    // services are made (nothing, with why not, where they cannot be had).
    struct Session {
        const char* name;
        bool (*detected)();
        std::optional<SessionServices> (*make)(std::string& whyNot);
    };
    static const std::vector<Session>& sessions();
    static SessionServices sessionServices();
    static std::optional<SessionServices> x11Services(std::string& whyNot);
    static std::optional<SessionServices> gnomeServices(std::string& whyNot);
    static std::optional<SessionServices> kdeServices(std::string& whyNot);
    static void addQtClipboardAndPanels(SessionServices& services);

    std::unique_ptr<QApplication> qapp_;
    SessionServices session_;
    std::unique_ptr<Application> application_;
    std::unique_ptr<MainQueue> mainQueue_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<FileSystem> fileSystem_;
    std::unique_ptr<Haptics> haptics_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<ThumbnailGenerator> thumbnails_;
    std::unique_ptr<Screen> screen_;
    std::unique_ptr<Alerts> alerts_;
    std::unique_ptr<StatusBar> statusBar_;
};

}  // namespace tavi
