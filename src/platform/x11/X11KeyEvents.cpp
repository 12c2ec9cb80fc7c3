#include "platform/x11/X11KeyEvents.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "platform/x11/X11KeyEventSource.h"

namespace tavi {
namespace {

Display* openDisplayWithXTest() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return display;
}

}  // namespace

X11KeyEvents::~X11KeyEvents() {
    if (display_) XCloseDisplay(display_);
}

std::unique_ptr<KeyEventSource> X11KeyEvents::createSource() {
    if (!display_) display_ = openDisplayWithXTest();
    if (!display_) return nullptr;
    return std::make_unique<X11KeyEventSource>(display_);
}

}  // namespace tavi
