#include "platform/qt/QtPlatform.h"

#include <sys/resource.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "platform/qt/LinuxFileSystem.h"
#include "platform/qt/PulseAudio.h"
#include "platform/qt/QtAlerts.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtEventMonitors.h"
#include "platform/qt/QtHaptics.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/qt/QtPasteboard.h"
#include "platform/qt/QtScreen.h"
#include "platform/qt/QtSettings.h"
#include "platform/qt/QtStatusBar.h"
#include "platform/qt/QtTerminationSignals.h"
#include "platform/qt/QtThumbnailGenerator.h"
#include "platform/qt/QtWindowing.h"
#include "platform/qt/QtWorkspace.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11KeyEvents.h"
#include "platform/x11/X11Windows.h"

namespace tavi {
namespace {

// The soft limit on descriptors is often 1024 against a hard limit far above; every thread, pipe,
// connection and file the agent opens counts against it, and Qt ends the process when a thread
// finds none left for its event loop. Nothing here uses select(), so a high limit is safe.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// The X11 services need Qt's xcb platform; under Wayland with XWayland, X11 it is. Qt's own
// event dispatcher wakes for a pointer move with less work than the GLib one (about a tenth of
// the agent's cost per move, measured against a bare X client), and nothing here needs GLib's.
std::unique_ptr<QApplication> makeApplication(int& argc, char** argv) {
    raiseDescriptorLimit();
    if (std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_NO_GLIB", "1", 0);
    auto app = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName("tavi");
    QApplication::setOrganizationName("tavi");
    QApplication::setQuitOnLastWindowClosed(false);
    return app;
}

// One agent per display: a second would open a second dial on every shake and paste every file
// twice. It leaves quietly; the user already has what they started.
bool isFirstAgentOnDisplay() {
    auto windows = X11Windows::forApplication();
    return !windows || windows->claimScreenSelection("_TAVI_AGENT_S");
}

}  // namespace

QtPlatform::QtPlatform(int& argc, char** argv)
    : qapp_(makeApplication(argc, argv)),
      application_(std::make_unique<QtApplication>()),
      mainQueue_(std::make_unique<QtMainQueue>()),
      settings_(std::make_unique<QtSettings>()),
      fileSystem_(std::make_unique<LinuxFileSystem>()),
      workspace_(std::make_unique<QtWorkspace>()),
      pasteboard_(std::make_unique<QtPasteboard>()),
      keyEvents_(std::make_unique<X11KeyEvents>()),
      eventMonitors_(std::make_unique<QtEventMonitors>()),
      haptics_(std::make_unique<QtHaptics>()),
      audio_(std::make_unique<PulseAudio>()),
      thumbnails_(std::make_unique<QtThumbnailGenerator>()),
      screen_(std::make_unique<QtScreen>()),
      alerts_(std::make_unique<QtAlerts>()),
      accessibility_(std::make_unique<X11Accessibility>()),
      statusBar_(std::make_unique<QtStatusBar>()),
      windowing_(std::make_unique<QtWindowing>(*eventMonitors_)) {
    installPlatform(this);
}

QtPlatform::~QtPlatform() { installPlatform(nullptr); }

int QtPlatform::run(std::function<void()> didFinishLaunching) {
    if (!isFirstAgentOnDisplay()) {
        std::fprintf(stderr, "tavi: already running on this display\n");
        return 0;
    }
    QtTerminationSignals endOnSignal;
    QTimer::singleShot(0, qapp_.get(), std::move(didFinishLaunching));
    return QApplication::exec();
}

}  // namespace tavi
