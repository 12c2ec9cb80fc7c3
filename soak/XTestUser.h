/*
 * Fakes pointer and key events, then learns their effect by walking the X window tree. Everything
 * works on the one shared connection, which a tool opens before its first call here. A session
 * runs shake(), waitFor(true), tap(), waitFor(false). Windows may vanish during a walk, so the
 * tool also installs an error handler that returns; Xlib's default one exits the process.
 */
#pragma once
// What the soak tools do to the agent through XTest, as a user would, and how they see its dial.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstring>
#include <initializer_list>
#include <thread>

namespace soak {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline Display* display;

// Depth first, without counting `parent` itself; a window whose query fails adds 0 for its
// subtree.
inline int windowsBelow(Window parent, bool (*wanted)(Window)) {
    Window root, up, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
    int found = 0;
    for (unsigned i = 0; i < count; ++i) found += wanted(children[i]) + windowsBelow(children[i], wanted);
    if (children) XFree(children);
    return found;
}

inline bool anyWindow(Window) { return true; }

// The dial: a viewable override-redirect 320 x 320 window of the agent.
inline bool isDial(Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    if (attributes.map_state != IsViewable || !attributes.override_redirect || attributes.width != 320 ||
        attributes.height != 320)
        return false;
    // Zeroed so the null checks below hold for a string that is not set; both strings are the
    // caller's to free, after the comparison.
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return false;
    const bool agent = (hint.res_name && std::strcmp(hint.res_name, "tavi") == 0) ||
                       (hint.res_class && std::strcmp(hint.res_class, "tavi") == 0);
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return agent;
}

inline bool dialShown() { return windowsBelow(DefaultRootWindow(display), isDial) > 0; }

// The limit is checked only between walks, so a slow walk can overrun it.
inline bool waitFor(bool shown, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (dialShown() == shown) return true;
        std::this_thread::sleep_for(3ms);
    }
    return false;
}

inline void moveTo(int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    // Without the flush the event could wait in Xlib's buffer through the caller's sleep.
    XFlush(display);
}

// Rest left of the centre moving right, then two quick reversals ending at the centre.
inline void shake(int cx, int cy) {
    moveTo(cx - 80, cy);
    std::this_thread::sleep_for(30ms);
    moveTo(cx - 40, cy);
    std::this_thread::sleep_for(30ms);
    // For cx 960 the pointer visits 880, 920, 960, 920, 960, each 30 ms apart.
    for (int x : {cx, cx - 40, cx}) {
        moveTo(x, cy);
        std::this_thread::sleep_for(30ms);
    }
}

// Presses no modifier, so the symbol must sit unshifted on the keyboard layout.
inline void tap(KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(display, symbol);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

}  // namespace soak
