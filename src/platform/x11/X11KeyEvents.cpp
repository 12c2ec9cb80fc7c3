/*
 * Opens one X connection on demand and hands out key event sources that share it and a single
 * spare key. The sources hold a bare pointer and a reference to these, so they must be gone before
 * this object is destroyed.
 */
#include "platform/x11/X11KeyEvents.h"

#include "platform/x11/X11KeyEventSource.h"
#include "platform/x11/X11SpareKey.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tavi {
namespace {

Display* openDisplayWithXTestAndXkb() {
    int major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
    // major and minor carry the wanted XKB version in; the XTest query below reuses them for its
    // own.
    Display* display = XkbOpenDisplay(nullptr, nullptr, nullptr, &major, &minor, &reason);
    if (!display) return nullptr;
    int eventBase = 0, errorBase = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return display;
}

// The connection selects no events, but every client is told of keyboard map changes, and
// nothing else reads them.
void dropQueuedEvents(Display* display) {
    XEvent event;
    while (XPending(display) > 0) XNextEvent(display, &event);
}

}  // namespace

X11KeyEvents::X11KeyEvents() = default;

X11KeyEvents::~X11KeyEvents() {
    // The spare key was built on the connection, so it goes before the connection closes.
    spareKey_.reset();
    if (display_) XCloseDisplay(display_);
}

std::unique_ptr<KeyEventSource> X11KeyEvents::createSource() {
    if (!display_) {
        display_ = openDisplayWithXTestAndXkb();
        if (!display_) return nullptr;
        spareKey_ = std::make_unique<X11SpareKey>(display_);
    }
    dropQueuedEvents(display_);
    return std::make_unique<X11KeyEventSource>(display_, *spareKey_);
}

}  // namespace tavi
