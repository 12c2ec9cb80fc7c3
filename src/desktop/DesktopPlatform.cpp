#include "desktop/DesktopPlatform.h"

#include <malloc.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxHaptics.h"
#include "platform/pulse/PulseAudio.h"
#include "platform/qt/QtAlerts.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/qt/QtPasteboard.h"
#include "platform/qt/QtScreen.h"
#include "platform/qt/QtSettings.h"
#include "platform/qt/QtStatusBar.h"
#include "platform/qt/QtTerminationSignals.h"
#include "platform/qt/QtThumbnailGenerator.h"
#include "platform/qt/QtWindowing.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11SystemTray.h"
#include "platform/x11/X11EventMonitors.h"
#include "platform/x11/X11KeyEvents.h"
#include "platform/x11/X11Windows.h"
#include "platform/x11/X11Workspace.h"

namespace tavi {
namespace {

// Every thread allocates from one heap. By default each worker that decodes a thumbnail or reads
// a folder's metadata gets a heap of its own, which keeps what it freed: 1.8 MB of the agent's
// 7.8 MB of private memory after a few dials (measured with the agent-cost benchmark), for no
// gain, since those threads allocate a few large buffers each. Set before any thread starts.
void shareOneMallocArena() { mallopt(M_ARENA_MAX, 1); }

// The X11 services need Qt's xcb platform; under Wayland with XWayland, X11 it is. Qt's own
// event dispatcher wakes for a pointer move with less work than the GLib one (about a tenth of
// the agent's cost per move, measured against a bare X client), and nothing here needs GLib's.
std::unique_ptr<QApplication> makeApplication(int& argc, char** argv) {
    shareOneMallocArena();
    if (std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_NO_GLIB", "1", 0);
    auto app = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName("tavi");
    QApplication::setOrganizationName("tavi");
    QApplication::setQuitOnLastWindowClosed(false);
    return app;
}

// One agent per display: a second would open a second dial on every shake and paste every file
// twice. The display's agent selection says that one runs. It is claimed once the launch has
// run, so it also tells that the agent is up; two agents started in the same instant both
// launch, and the one that loses the claim leaves. A second agent leaves quietly: the user
// already has what they started.
constexpr const char* agentSelection = "_TAVI_AGENT_S";

bool anotherAgentOnDisplay() {
    auto windows = X11Windows::forApplication();
    return windows && windows->screenSelectionOwned(agentSelection);
}

bool claimDisplay() {
    auto windows = X11Windows::forApplication();
    return !windows || windows->claimScreenSelection(agentSelection);
}

int leaveForTheOtherAgent() {
    std::fprintf(stderr, "tavi: already running on this display\n");
    return 0;
}

}  // namespace

// The services that depend on the kind of session. Qt runs on xcb (see makeApplication), so
// they are X11's: the RECORD stream, XTest and EWMH. A Wayland session's would be picked here.
DesktopPlatform::SessionServices DesktopPlatform::sessionServices() {
    QtTrayLookFactory embeddingTray;
    if (QGuiApplication::platformName() == "xcb")
        embeddingTray = [](std::function<void()> onChange) { return std::make_unique<X11SystemTray>(std::move(onChange)); };
    return {std::make_unique<X11Workspace>(), std::make_unique<X11KeyEvents>(), std::make_unique<X11EventMonitors>(),
            std::make_unique<X11Accessibility>(), std::move(embeddingTray)};
}

DesktopPlatform::DesktopPlatform(int& argc, char** argv)
    : qapp_(makeApplication(argc, argv)),
      session_(sessionServices()),
      application_(std::make_unique<QtApplication>()),
      mainQueue_(std::make_unique<QtMainQueue>()),
      settings_(std::make_unique<QtSettings>()),
      fileSystem_(std::make_unique<LinuxFileSystem>()),
      pasteboard_(std::make_unique<QtPasteboard>(QClipboard::Clipboard)),
      primarySelection_(std::make_unique<QtPasteboard>(QClipboard::Selection)),
      haptics_(std::make_unique<LinuxHaptics>()),
      audio_(std::make_unique<PulseAudio>()),
      thumbnails_(std::make_unique<QtThumbnailGenerator>()),
      screen_(std::make_unique<QtScreen>()),
      alerts_(std::make_unique<QtAlerts>()),
      statusBar_(std::make_unique<QtStatusBar>(session_.embeddingTray)),
      windowing_(std::make_unique<QtWindowing>()) {
    installPlatform(this);
}

DesktopPlatform::~DesktopPlatform() { installPlatform(nullptr); }

int DesktopPlatform::run(std::function<void()> didFinishLaunching) {
    if (anotherAgentOnDisplay()) return leaveForTheOtherAgent();
    QtTerminationSignals endOnSignal;
    QTimer::singleShot(0, qapp_.get(), [&didFinishLaunching] {
        didFinishLaunching();
        if (!claimDisplay()) QApplication::exit(leaveForTheOtherAgent());
    });
    return QApplication::exec();
}

}  // namespace tavi
