#pragma once

#include <chrono>
#include <cstdint>

struct _XDisplay;

namespace tavi {

// The modifier keys held down, as the session's X server sees them, and a wait for them to be
// let go. Under XWayland on KWin 6 the X server learns the modifiers of every key typed, whichever
// window has the focus (unless the user's settings keep all keys from X11 applications): the one
// client-visible view of what the user holds while a native window is in front. On a connection of
// its own, opened on first use.
class X11HeldModifiers {
public:
    X11HeldModifiers() = default;
    ~X11HeldModifiers();
    X11HeldModifiers(const X11HeldModifiers&) = delete;
    X11HeldModifiers& operator=(const X11HeldModifiers&) = delete;

    // Waits until no modifier key is held but those of `allowed` (KeyFlag bits: Shift, Command
    // for Ctrl), for at most `limit`, sleeping on the X server's state changes. Returns whether
    // none is held; true at once where the X server cannot tell.
    bool awaitReleased(std::uint64_t allowed, std::chrono::milliseconds limit);

private:
    bool open();

    _XDisplay* display_ = nullptr;
    bool failed_ = false;
};

}  // namespace tavi
