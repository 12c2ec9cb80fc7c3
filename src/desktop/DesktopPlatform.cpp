#include "desktop/DesktopPlatform.h"

#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxHaptics.h"
#include "platform/linux/SettingsFile.h"
#include "platform/qt/QtAlerts.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtEventMonitors.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/qt/QtPasteboard.h"
#include "platform/qt/QtScreen.h"
#include "platform/qt/QtScreenCoordinates.h"
#include "platform/qt/QtStatusBar.h"
#include "platform/qt/QtTerminationSignals.h"
#include "platform/qt/QtThumbnailGenerator.h"
#include "platform/qt/QtWindowing.h"
#include "platform/qt/QtWorkspace.h"
#if TAVI_HAS_GNOME
#include "platform/gnome/GnomeAccessibility.h"
#include "platform/gnome/GnomeDialKeys.h"
#include "platform/gnome/GnomeKeyEvents.h"
#include "platform/gnome/GnomePointerSource.h"
#include "platform/gnome/GnomeShell.h"
#endif
#if TAVI_HAS_KDE
#include "platform/kwin/KWinAccessibility.h"
#include "platform/kwin/KWinScript.h"
#include "platform/kwin/KWinSources.h"
#endif
#if TAVI_HAS_PULSE
#include "platform/pulse/PulseAudio.h"
#else
#include "platform/linux/NoSoundOutput.h"
#endif
#if TAVI_HAS_WAYLAND
#include "platform/wayland/FakeInputKeyEvents.h"
#include "platform/wayland/LayerShellWindowing.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandOutputs.h"
#include "platform/wayland/WaylandPasteboard.h"
#endif
#if TAVI_HAS_WLROOTS
#include "platform/wlroots/ForeignToplevelWindows.h"
#include "platform/wlroots/VirtualKeyboardKeyEvents.h"
#include "platform/wlroots/WlrootsAccessibility.h"
#include "platform/wlroots/WlrootsCursorSessions.h"
#include "platform/wlroots/WlrootsPointerSource.h"
#endif
#if TAVI_HAS_X11
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11FrontWindow.h"
#include "platform/x11/X11HeldModifiers.h"
#include "platform/x11/X11KeyEvents.h"
#include "platform/x11/X11PointerSource.h"
#include "platform/x11/X11SystemTray.h"
#include "platform/x11/X11WindowSystem.h"
#include "platform/x11/X11Windows.h"
#endif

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
// already has what they started. The selection is the X server's: a build without the X11
// backend makes no claim.
#if TAVI_HAS_X11
constexpr const char* agentSelection = "_TAVI_AGENT_S";

bool anotherAgentOnDisplay() {
    auto windows = X11Windows::forApplication();
    return windows && windows->screenSelectionOwned(agentSelection);
}

bool claimDisplay() {
    auto windows = X11Windows::forApplication();
    return !windows || windows->claimScreenSelection(agentSelection);
}
#else
bool anotherAgentOnDisplay() { return false; }
bool claimDisplay() { return true; }
#endif

int leaveForTheOtherAgent() {
    std::fprintf(stderr, "tavi: already running on this display\n");
    return 0;
}

#if TAVI_HAS_GNOME || TAVI_HAS_KDE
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
#endif

#if TAVI_HAS_GNOME || TAVI_HAS_KDE || TAVI_HAS_WLROOTS
// Where the tray menu opens (menuPointOf).
std::function<QPoint()> menuPointerFrom(std::shared_ptr<PointerSource> pointer) {
    return [pointer = std::move(pointer)] { return menuPointOf(*pointer); };
}
#endif

#if TAVI_HAS_WLROOTS
// A Wayland session with a compositor to reach. Without WAYLAND_DISPLAY (a nested X server, a
// program started over ssh) the X display is all there is, as on X11.
bool isWaylandSession() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!display || !*display) return false;
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return !type || std::string_view(type) == "wayland";
}

// What only a wlroots compositor (sway, labwc, Wayfire, river...) offers of what the agent needs;
// one is enough to choose the backend, whose trust check then names what else is missing.
bool offersWlrootsProtocols(const WaylandConnection& wayland) {
    return wayland.has("ext_image_copy_capture_manager_v1") || wayland.has("zwp_virtual_keyboard_manager_v1") ||
           wayland.has("zwlr_foreign_toplevel_manager_v1");
}
#endif

}  // namespace

// Qt's clipboard and override-redirect panels, where the session's X server serves them.
void DesktopPlatform::addQtClipboardAndPanels(SessionServices& services) {
    services.pasteboard = std::make_unique<QtPasteboard>(QClipboard::Clipboard);
    services.primarySelection = std::make_unique<QtPasteboard>(QClipboard::Selection);
    services.windowing = std::make_unique<QtWindowing>(*services.eventMonitors, *services.windowSystem);
}

#if TAVI_HAS_X11
// X11: the RECORD stream, XTest and EWMH. Qt runs on xcb (see makeApplication).
std::optional<DesktopPlatform::SessionServices> DesktopPlatform::x11Services(std::string& whyNot) {
    if (QGuiApplication::platformName() != "xcb") {
        whyNot = "no X display (DISPLAY is not set)";
        return std::nullopt;
    }
    SessionServices services{
        .workspace = std::make_unique<QtWorkspace>(std::make_shared<X11FrontWindow>()),
        .keyEvents = std::make_unique<X11KeyEvents>(),
        .eventMonitors = std::make_unique<QtEventMonitors>(std::make_unique<X11PointerSource>()),
        .accessibility = std::make_unique<X11Accessibility>(),
        .embeddingTray =
            [](std::function<void()> onChange) { return std::make_unique<X11SystemTray>(std::move(onChange)); },
        .windowSystem = std::make_unique<X11WindowSystem>()};
    addQtClipboardAndPanels(services);
    // Under a Wayland session that no other backend serves the X11 services see only XWayland's
    // windows, though its RECORD and XTEST would pass the X11 check: the Wayland check tells the
    // user what the compositor lacks (where that check is built).
#if TAVI_HAS_WLROOTS
    if (isWaylandSession())
        services.accessibility = std::make_unique<WlrootsAccessibility>(WaylandConnection::connect(), nullptr);
#endif
    return services;
}
#endif

#if TAVI_HAS_GNOME
// GNOME on Wayland: XWayland sees nothing of Wayland windows, so the pointer, the paste
// keystroke, the window in front and the dial's keys come from Tavi's extension inside the shell;
// Qt's clipboard and panels stay on XWayland. Without the extension the trust check says so.
std::optional<DesktopPlatform::SessionServices> DesktopPlatform::gnomeServices(std::string& whyNot) {
    if (QGuiApplication::platformName() != "xcb") {
        whyNot = "it needs XWayland, and DISPLAY is not set";
        return std::nullopt;
    }
    auto shell = std::make_shared<GnomeShell>();
    auto pointer = std::make_shared<GnomePointerSource>(shell);
    auto dialKeys = std::make_shared<GnomeDialKeys>(shell);
    SessionServices services{
        .workspace = std::make_unique<QtWorkspace>(shell),
        .keyEvents = std::make_unique<GnomeKeyEvents>(shell),
        .eventMonitors = std::make_unique<QtEventMonitors>(pointer, [dialKeys](bool take) { dialKeys->capture(take); }),
        .accessibility = std::make_unique<GnomeAccessibility>(shell),
        .menuPointer = menuPointerFrom(pointer),
        .windowSystem = std::make_unique<X11WindowSystem>()};
    addQtClipboardAndPanels(services);
    return services;
}
#endif

#if TAVI_HAS_WAYLAND
// The clipboard and the primary selection through the compositor's data control, so no window
// needs the focus to paste. Without data control the trust check fails and nothing is pasted;
// Qt's clipboard under XWayland stands in so that every service is there.
void DesktopPlatform::addDataControlClipboard(SessionServices& services) {
    services.pasteboard = WaylandPasteboard::create(services.wayland, WaylandPasteboard::Selection::Clipboard);
    services.primarySelection = WaylandPasteboard::create(services.wayland, WaylandPasteboard::Selection::Primary);
    if (!services.pasteboard) services.pasteboard = std::make_unique<QtPasteboard>(QClipboard::Clipboard);
    if (!services.primarySelection) services.primarySelection = std::make_unique<QtPasteboard>(QClipboard::Selection);
}
#endif

#if TAVI_HAS_KDE
// KDE Plasma on Wayland: KWin tells the pointer and the window in front through Tavi's KWin
// script, and the agent's own Wayland connection carries the clipboard (data control, no window
// needed), the paste keystroke (fake input) and the dial (a layer-shell surface, which takes
// the keyboard). Qt stays on XWayland for the menus and alerts.
std::optional<DesktopPlatform::SessionServices> DesktopPlatform::kdeServices(std::string& whyNot) {
    std::shared_ptr<WaylandConnection> wayland = WaylandConnection::connect();
    if (!wayland) {
        whyNot = "no Wayland compositor answers (WAYLAND_DISPLAY)";
        return std::nullopt;
    }
    auto windowing = LayerShellWindowing::create(*wayland);
    if (!windowing) {
        whyNot = "the compositor offers no layer shell (zwlr_layer_shell_v1)";
        return std::nullopt;
    }
    // KWin's points are the core's; Qt's on XWayland differ where KWin leaves XWayland unscaled.
    QtScreenCoordinates::setCompositorDesktop([outputs = &windowing->outputs()] { return outputs->logicalDesktop(); });
    auto script = std::make_shared<KWinScript>();
    auto pointer = std::make_shared<KWinPointerSource>(script);
    // The paste needs both: without them the alert tells the user, and the agent runs on.
    auto inputReady = [wayland] { return wayland->has("org_kde_kwin_fake_input") && DataControl::isOffered(*wayland); };
    SessionServices services{
        .wayland = wayland,
        .workspace = std::make_unique<QtWorkspace>(std::make_shared<KWinFrontWindow>(script)),
        // What the user holds is seen through XWayland, which KWin 6 tells the modifiers.
        .keyEvents = std::make_unique<FakeInputKeyEvents>(
            wayland,
            [held = std::make_shared<X11HeldModifiers>()](std::uint64_t allowed, std::chrono::milliseconds limit) {
                return held->awaitReleased(allowed, limit);
            }),
        .eventMonitors = std::make_unique<QtEventMonitors>(pointer),
        .accessibility = std::make_unique<KWinAccessibility>(script, inputReady),
        .menuPointer = menuPointerFrom(pointer),
        .windowing = std::move(windowing)};
    addDataControlClipboard(services);
    return services;
}
#endif

#if TAVI_HAS_WLROOTS
// wlroots compositors (sway, labwc, Wayfire, river), known by what they offer rather than by the
// desktop's name: the pointer from cursor sessions, the paste keystroke from a virtual keyboard,
// the window in front from foreign toplevel management, the clipboard from data control and the
// dial as a layer-shell surface, all on the agent's own Wayland connection. Qt stays on XWayland
// for the menus and alerts. What the compositor lacks has an X11 or Qt stand-in so that every
// service is there; the trust check tells the user.
std::optional<DesktopPlatform::SessionServices> DesktopPlatform::wlrootsServices(std::string& whyNot) {
    std::shared_ptr<WaylandConnection> wayland = WaylandConnection::connect();
    if (!wayland) {
        whyNot = "no Wayland compositor answers (WAYLAND_DISPLAY)";
        return std::nullopt;
    }
    if (!offersWlrootsProtocols(*wayland)) {
        whyNot =
            "the compositor offers none of ext_image_copy_capture_manager_v1, zwp_virtual_keyboard_manager_v1 and "
            "zwlr_foreign_toplevel_manager_v1";
        return std::nullopt;
    }
    std::shared_ptr<WlrootsCursorSessions> sessions = WlrootsCursorSessions::create(wayland);
    std::shared_ptr<FrontWindowSource> windows = ForeignToplevelWindows::create(wayland);
#if TAVI_HAS_X11
    if (!windows) windows = std::make_shared<X11FrontWindow>();
#else
    if (!windows) {
        whyNot =
            "the compositor offers no zwlr_foreign_toplevel_manager_v1, and this build has no X11 backend to stand in";
        return std::nullopt;
    }
#endif
    auto pointer = std::make_shared<WlrootsPointerSource>(sessions);
    SessionServices services{.wayland = wayland,
                             .workspace = std::make_unique<QtWorkspace>(std::move(windows)),
                             .keyEvents = std::make_unique<VirtualKeyboardKeyEvents>(wayland),
                             .eventMonitors = std::make_unique<QtEventMonitors>(pointer),
                             .accessibility = std::make_unique<WlrootsAccessibility>(wayland, sessions),
                             .menuPointer = menuPointerFrom(pointer),
                             .windowing = LayerShellWindowing::create(*wayland)};
    addDataControlClipboard(services);
    if (!services.windowing) {
#if TAVI_HAS_X11
        services.windowSystem = std::make_unique<X11WindowSystem>();
        services.windowing = std::make_unique<QtWindowing>(*services.eventMonitors, *services.windowSystem);
#else
        whyNot =
            "the compositor offers no layer shell (zwlr_layer_shell_v1), and this build has no X11 backend to stand in";
        return std::nullopt;
#endif
    }
    return services;
}
#endif

// The kinds of session, tried in this order; the first detected one that can start serves. X11
// is the last resort on any desktop: its trust check tells the user what it lacks there.
const std::vector<DesktopPlatform::Session>& DesktopPlatform::sessions() {
    static const std::vector<Session> table = {
#if TAVI_HAS_KDE
        {"kde", [] { return isWaylandSessionOf("KDE"); }, kdeServices},
#endif
#if TAVI_HAS_GNOME
        {"gnome", [] { return isWaylandSessionOf("GNOME"); }, gnomeServices},
#endif
#if TAVI_HAS_WLROOTS
        {"wlroots", isWaylandSession, wlrootsServices},
#endif
#if TAVI_HAS_X11
        {"x11", [] { return std::getenv("DISPLAY") != nullptr; }, x11Services},
#endif
    };
    return table;
}

// The session TAVI_SESSION names, or the first detected one that starts.
DesktopPlatform::SessionServices DesktopPlatform::sessionServices() {
    const char* forced = std::getenv("TAVI_SESSION");
    std::string whyNot;
    if (forced && *forced) {
        for (const Session& session : sessions()) {
            if (session.name != std::string_view(forced)) continue;
            if (auto services = session.make(whyNot)) return std::move(*services);
            throw SessionUnavailable("the " + std::string(forced) + " session (TAVI_SESSION) cannot start: " + whyNot);
        }
        std::string known;
        for (const Session& session : sessions()) known += (known.empty() ? "" : ", ") + std::string(session.name);
        throw SessionUnavailable("TAVI_SESSION names no session Tavi knows: \"" + std::string(forced) +
                                 "\" (known: " + known + ")");
    }
    for (const Session& session : sessions())
        if (session.detected())
            if (auto services = session.make(whyNot)) return std::move(*services);
#if TAVI_HAS_X11
    if (auto services = x11Services(whyNot)) return std::move(*services);
#else
    if (whyNot.empty()) whyNot = "none of the sessions this build serves is detected, and it has no X11 backend";
#endif
    throw SessionUnavailable("no session can start: " + whyNot);
}

DesktopPlatform::DesktopPlatform(int& argc, char** argv)
    : qapp_(makeApplication(argc, argv)),
      session_(sessionServices()),
      application_(std::make_unique<QtApplication>()),
      mainQueue_(std::make_unique<QtMainQueue>()),
      settings_(std::make_unique<SettingsFile>()),
      fileSystem_(std::make_unique<LinuxFileSystem>()),
      haptics_(std::make_unique<LinuxHaptics>()),
#if TAVI_HAS_PULSE
      audio_(std::make_unique<PulseAudio>()),
#else
      audio_(std::make_unique<NoSoundOutput>()),
#endif
      thumbnails_(std::make_unique<QtThumbnailGenerator>()),
      screen_(std::make_unique<QtScreen>()),
      alerts_(std::make_unique<QtAlerts>()),
      statusBar_(std::make_unique<QtStatusBar>(session_.embeddingTray, session_.menuPointer)) {
    installPlatform(this);
}

DesktopPlatform::~DesktopPlatform() {
    installPlatform(nullptr);
    QtScreenCoordinates::setCompositorDesktop({});
}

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
