#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace tavi::test {

// The keyboard as the X server sees it, asked on a connection of its own.
class KeyboardState {
public:
    KeyboardState() : display_(XOpenDisplay(nullptr), XCloseDisplay) {}

    bool connected() const { return display_ != nullptr; }

    // The keycodes that are down at this moment, in ascending order.
    std::vector<int> keysDown() const {
        char keymap[32] = {};
        XQueryKeymap(display_.get(), keymap);
        std::vector<int> down;
        for (int code = 8; code < 256; ++code) {
            if (keymap[code / 8] & (1 << (code % 8))) down.push_back(code);
        }
        return down;
    }

    bool capsLocked() const {
        XkbStateRec state{};
        XkbGetState(display_.get(), XkbUseCoreKbd, &state);
        return (state.locked_mods & LockMask) != 0;
    }

    // The group in force and the one locked, e.g. after a keystroke that borrowed another.
    std::pair<int, int> groups() const {
        XkbStateRec state{};
        XkbGetState(display_.get(), XkbUseCoreKbd, &state);
        return {state.group, state.locked_group};
    }

    // What `keycode` types without modifiers in the group in force, read from the map as it is now.
    KeySym typedBy(int keycode) const {
        std::unique_ptr<XkbDescRec, void (*)(XkbDescPtr)> map(
            XkbGetMap(display_.get(), XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd),
            [](XkbDescPtr m) { XkbFreeKeyboard(m, 0, True); });
        const int groups = map ? XkbKeyNumGroups(map.get(), keycode) : 0;
        if (groups == 0) return NoSymbol;
        return XkbKeySymEntry(map.get(), keycode, 0, this->groups().first % groups);
    }

    int keycodeOf(KeySym keysym) const { return XKeysymToKeycode(display_.get(), keysym); }

private:
    std::unique_ptr<Display, int (*)(Display*)> display_;
};

}  // namespace tavi::test
