#include "platform/qt/QtApplication.h"

#include <QApplication>

namespace tavi {

// The agent only ever shows a tray icon and tool windows, which have no taskbar entry; what
// matters is that closing an alert or the panel never ends the process.
void QtApplication::setAccessoryActivationPolicy() { QApplication::setQuitOnLastWindowClosed(false); }

// Keys reach the panel through the keyboard grab it takes when it is shown.
void QtApplication::activateIgnoringOtherApps() {}

// Focus returns to the application re-activated through the window manager.
void QtApplication::deactivate() {}

// Not quit(): that first asks every window to close, and an open panel refuses.
void QtApplication::terminate() { QApplication::exit(0); }

}  // namespace tavi
