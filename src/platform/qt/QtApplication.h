#pragma once

#include "platform/DesktopServices.h"

namespace tavi {

// The Qt backend, what every session shares: Qt 6 on xcb (XWayland under a Wayland session).
// Implemented:
//  - the application object and event loop (this class), the main queue on the monotonic clock
//    (QtMainQueue), termination signals (QtTerminationSignals);
//  - the one event monitor and the one workspace of every session (QtEventMonitors,
//    QtWorkspace) over the session's PointerSource and FrontWindowSource;
//  - the tray icon and its menu (QtStatusBar, QtTrayStatusItem): StatusNotifierItem where a host
//    is registered, else XEmbed; menus, alerts (QtMenu, QtAlerts);
//  - both X11 selections (QtPasteboard), panels as override-redirect windows that grab the
//    keyboard (QtWindowing), the painter canvas, fonts and the main screen's scale;
//  - thumbnails from the freedesktop cache or a small decode, file-type icons, opening URLs.
// Missing:
//  - the pointer, the window in front, the paste keystroke: each session's backend provides them;
//  - anything native to Wayland: Qt stays on XWayland, so wayland/ serves the clipboard and dial
//    where the compositor offers its protocols.
//
// The agent's application object. Most of it has no Linux meaning (see docs/ARCHITECTURE.md).
class QtApplication : public Application {
public:
    void setAccessoryActivationPolicy() override;
    void activateIgnoringOtherApps() override;
    void deactivate() override;
    void terminate() override;
};

}  // namespace tavi
