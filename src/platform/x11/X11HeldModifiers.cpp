#include "platform/x11/X11HeldModifiers.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cerrno>

#include "platform/Events.h"

namespace tavi {
namespace {

// Shift, Ctrl, Alt, AltGr and Super as most keymaps map them; Caps Lock and Num Lock lock
// rather than hold and are left out.
constexpr unsigned heldModifierMask = ShiftMask | ControlMask | Mod1Mask | Mod3Mask | Mod4Mask | Mod5Mask;

unsigned maskOf(std::uint64_t flags) {
    unsigned mask = 0;
    if (flags & KeyFlag::Shift) mask |= ShiftMask;
    if (flags & KeyFlag::Command) mask |= ControlMask;
    return mask;
}

}  // namespace

X11HeldModifiers::~X11HeldModifiers() {
    if (display_) XCloseDisplay(display_);
}

bool X11HeldModifiers::open() {
    if (display_ || failed_) return display_ != nullptr;
    int event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
    display_ = XkbOpenDisplay(nullptr, &event, &error, &major, &minor, &reason);
    if (!display_) {
        failed_ = true;
        return false;
    }
    // Woken by a change of the held (base) modifiers only.
    XkbSelectEventDetails(display_, XkbUseCoreKbd, XkbStateNotify, XkbModifierBaseMask, XkbModifierBaseMask);
    return true;
}

bool X11HeldModifiers::awaitReleased(std::uint64_t allowed, std::chrono::milliseconds limit) {
    if (!open()) return true;
    const unsigned watched = heldModifierMask & ~maskOf(allowed);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        XkbStateRec state{};
        if (XkbGetState(display_, XkbUseCoreKbd, &state) != Success) return true;
        if (!(state.base_mods & watched)) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // The state notifications only wake the wait; the state is read afresh above.
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        if (poll(&connection, 1, int(left.count())) < 0 && errno != EINTR) return false;
        while (XPending(display_)) {
            XEvent ignored;
            XNextEvent(display_, &ignored);
        }
    }
}

}  // namespace tavi
