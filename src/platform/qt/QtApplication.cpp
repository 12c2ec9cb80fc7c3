#include "platform/qt/QtApplication.h"

#include <QApplication>

namespace tavi {

// The agent only ever shows a tray icon and tool windows, which have no taskbar entry; what
// matters is that closing an alert or the panel never ends the process.
void QtApplication::setAccessoryActivationPolicy() { QApplication::setQuitOnLastWindowClosed(false); }

// Key focus goes with the panel, which activates its own window when it is shown.
void QtApplication::activateIgnoringOtherApps() {}

// Focus returns to the application re-activated through the window manager.
void QtApplication::deactivate() {}

void QtApplication::terminate() { QApplication::quit(); }

}  // namespace tavi
