#include "desktop/DesktopPlatform.h"

#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/gnome/GnomeAccessibility.h"
#include "platform/gnome/GnomeEventMonitors.h"
#include "platform/gnome/GnomeKeyEvents.h"
#include "platform/gnome/GnomeShell.h"
#include "platform/gnome/GnomeWorkspace.h"
#include "platform/kwin/KWinAccessibility.h"
#include "platform/kwin/KWinEventMonitors.h"
#include "platform/kwin/KWinMenuPointer.h"
#include "platform/kwin/KWinScript.h"
#include "platform/kwin/KWinWorkspace.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxHaptics.h"
#include "platform/pulse/PulseAudio.h"
#include "platform/qt/QtAlerts.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/qt/QtPasteboard.h"
#include "platform/qt/QtScreen.h"
#include "platform/qt/QtScreenCoordinates.h"
#include "platform/qt/QtSettings.h"
#include "platform/qt/QtStatusBar.h"
#include "platform/qt/QtTerminationSignals.h"
#include "platform/qt/QtThumbnailGenerator.h"
#include "platform/qt/QtWindowing.h"
#include "platform/wayland/FakeInputKeyEvents.h"
#include "platform/wayland/LayerShellWindowing.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandPasteboard.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11EventMonitors.h"
#include "platform/x11/X11KeyEvents.h"
#include "platform/x11/X11SystemTray.h"
#include "platform/x11/X11WindowSystem.h"
#include "platform/x11/X11Windows.h"
#include "platform/x11/X11Workspace.h"

namespace tavi {
namespace {

// Every thread allocates from one heap. By default each worker that decodes a thumbnail or reads
// a folder's metadata gets a heap of its own, which keeps what it freed: 1.8 MB of the agent's
// 7.8 MB of private memory after a few dials (measured with the agent-cost benchmark), for no
// gain, since those threads allocate a few large buffers each. Set before any thread starts.
void shareOneMallocArena() { mallopt(M_ARENA_MAX, 1); }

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
    shareOneMallocArena();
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

// A Wayland session of that desktop, as its display manager describes it; XDG_CURRENT_DESKTOP
// is a colon-separated list ("ubuntu:GNOME", "KDE").
bool isWaylandSessionOf(std::string_view desktop) {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    if (!type || std::string_view(type) != "wayland" || !desktops) return false;
    std::string_view list(desktops);
    while (!list.empty()) {
        const auto colon = list.find(':');
        if (list.substr(0, colon) == desktop) return true;
        list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
    }
    return false;
}

}  // namespace

// The services that depend on the kind of session. Qt runs on xcb (see makeApplication). On
// X11 they are X11's: the RECORD stream, XTest and EWMH. XWayland sees none of that for Wayland
// windows, so on KDE Plasma KWin and the agent's own Wayland connection provide them, and on
// GNOME the shell's side (Tavi's extension); on other Wayland desktops the X11 ones stay, and
// the trust check says what they lack.
DesktopPlatform::SessionServices DesktopPlatform::sessionServices() {
    if (isWaylandSessionOf("KDE"))
        if (auto services = kdeWaylandServices()) return std::move(*services);
    if (isWaylandSessionOf("GNOME")) {
        auto shell = std::make_shared<GnomeShell>();
        auto menuPointer = [shell]() -> QPoint {
            const auto position = shell->pointerPosition();
            if (!position) return QCursor::pos();
            const double ratio = QtScreenCoordinates::pixelRatio();
            return QPoint(int(position->x() / ratio), int(position->y() / ratio));
        };
        SessionServices services{.workspace = std::make_unique<GnomeWorkspace>(shell),
                                 .keyEvents = std::make_unique<GnomeKeyEvents>(shell),
                                 .eventMonitors = std::make_unique<GnomeEventMonitors>(shell),
                                 .accessibility = std::make_unique<GnomeAccessibility>(shell),
                                 .menuPointer = menuPointer,
                                 .windowSystem = std::make_unique<X11WindowSystem>()};
        addQtClipboardAndPanels(services);
        return services;
    }
    return x11Services();
}

// Qt's clipboard and override-redirect panels, where the session's X server serves them.
void DesktopPlatform::addQtClipboardAndPanels(SessionServices& services) {
    services.pasteboard = std::make_unique<QtPasteboard>(QClipboard::Clipboard);
    services.primarySelection = std::make_unique<QtPasteboard>(QClipboard::Selection);
    services.windowing = std::make_unique<QtWindowing>(*services.eventMonitors, *services.windowSystem);
}

DesktopPlatform::SessionServices DesktopPlatform::x11Services() {
    QtTrayLookFactory embeddingTray;
    if (QGuiApplication::platformName() == "xcb")
        embeddingTray = [](std::function<void()> onChange) {
            return std::make_unique<X11SystemTray>(std::move(onChange));
        };
    SessionServices services{.workspace = std::make_unique<X11Workspace>(),
                             .keyEvents = std::make_unique<X11KeyEvents>(),
                             .eventMonitors = std::make_unique<X11EventMonitors>(),
                             .accessibility = std::make_unique<X11Accessibility>(),
                             .embeddingTray = std::move(embeddingTray),
                             .windowSystem = std::make_unique<X11WindowSystem>()};
    addQtClipboardAndPanels(services);
    return services;
}

// KDE Plasma on Wayland: KWin tells the pointer and the window in front through Tavi's KWin
// script, and the agent's own Wayland connection carries the clipboard (data control, no window
// needed), the paste keystroke (fake input) and the dial (a layer-shell surface, which takes
// the keyboard). Qt stays on XWayland for the menus and alerts. Nothing when the compositor
// cannot be reached or has no layer shell: then the X11 services stand in, and their trust
// check tells the user what is missing.
std::optional<DesktopPlatform::SessionServices> DesktopPlatform::kdeWaylandServices() {
    std::shared_ptr<WaylandConnection> wayland = WaylandConnection::connect();
    if (!wayland) return std::nullopt;
    auto windowing = LayerShellWindowing::create(*wayland);
    if (!windowing) return std::nullopt;
    auto script = std::make_shared<KWinScript>();
    // The paste needs both: without them the alert tells the user, and the agent runs on.
    auto inputReady = [wayland] {
        return wayland->has("org_kde_kwin_fake_input") && DataControl::isOffered(*wayland);
    };
    SessionServices services{
        .wayland = wayland,
        .workspace = std::make_unique<KWinWorkspace>(script),
        .keyEvents = std::make_unique<FakeInputKeyEvents>(wayland),
        .eventMonitors = std::make_unique<KWinEventMonitors>(script),
        .accessibility = std::make_unique<KWinAccessibility>(script, inputReady),
        .menuPointer = kwinMenuPointer(script),
        .pasteboard = WaylandPasteboard::create(wayland, WaylandPasteboard::Selection::Clipboard),
        .primarySelection = WaylandPasteboard::create(wayland, WaylandPasteboard::Selection::Primary),
        .windowing = std::move(windowing)};
    // Without data control the trust check fails and nothing is pasted; Qt's clipboard under
    // XWayland stands in so that every service is there.
    if (!services.pasteboard) services.pasteboard = std::make_unique<QtPasteboard>(QClipboard::Clipboard);
    if (!services.primarySelection) services.primarySelection = std::make_unique<QtPasteboard>(QClipboard::Selection);
    return services;
}

DesktopPlatform::DesktopPlatform(int& argc, char** argv)
    : qapp_(makeApplication(argc, argv)),
      session_(sessionServices()),
      application_(std::make_unique<QtApplication>()),
      mainQueue_(std::make_unique<QtMainQueue>()),
      settings_(std::make_unique<QtSettings>()),
      fileSystem_(std::make_unique<LinuxFileSystem>()),
      haptics_(std::make_unique<LinuxHaptics>()),
      audio_(std::make_unique<PulseAudio>()),
      thumbnails_(std::make_unique<QtThumbnailGenerator>()),
      screen_(std::make_unique<QtScreen>()),
      alerts_(std::make_unique<QtAlerts>()),
      statusBar_(std::make_unique<QtStatusBar>(session_.embeddingTray, session_.menuPointer)) {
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
