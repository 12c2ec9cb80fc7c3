#include "platform/x11/X11KeyEventSource.h"

#include <algorithm>

#include "platform/Events.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tavi {
namespace {

KeySym keysymFor(int virtualKey) { return virtualKey == KeyCode::V ? XK_v : NoSymbol; }

bool isDown(const char keymap[32], unsigned keycode) { return keymap[keycode / 8] & (1 << (keycode % 8)); }

}  // namespace

X11KeyEventSource::~X11KeyEventSource() { releaseAll(); }

std::optional<KeyEvent> X11KeyEventSource::createKeyEvent(int virtualKey, bool keyDown) {
    const KeySym keysym = keysymFor(virtualKey);
    if (keysym == NoSymbol || XKeysymToKeycode(display_, keysym) == 0) return std::nullopt;
    return KeyEvent{virtualKey, keyDown, 0};
}

void X11KeyEventSource::post(const KeyEvent& event) {
    const Keycode key = XKeysymToKeycode(display_, keysymFor(event.virtualKey));
    std::vector<Keycode> modifiers;
    // Without its modifiers the keystroke would type a plain letter into the user's document.
    if (key == 0 || !modifierKeysFor(event.flags, modifiers)) return;
    if (event.keyDown) {
        if (!lifting_) liftUserModifiers();
        for (Keycode modifier : modifiers) press(modifier);
        press(key);
        XSync(display_, False);
    } else {
        // One key at a time: once it is up, its modifiers go up and the user's come back.
        release(key);
        releaseAll();
    }
}

bool X11KeyEventSource::modifierKeysFor(std::uint64_t flags, std::vector<Keycode>& keys) const {
    if (flags & KeyFlag::Command) {
        const Keycode control = XKeysymToKeycode(display_, XK_Control_L);
        if (control == 0) return false;
        keys.push_back(control);
    }
    return true;
}

void X11KeyEventSource::press(Keycode key) {
    if (std::find(pressed_.begin(), pressed_.end(), key) != pressed_.end()) return;
    XTestFakeKeyEvent(display_, key, True, CurrentTime);
    pressed_.push_back(key);
}

void X11KeyEventSource::release(Keycode key) {
    auto held = std::find(pressed_.begin(), pressed_.end(), key);
    if (held == pressed_.end()) return;
    XTestFakeKeyEvent(display_, key, False, CurrentTime);
    pressed_.erase(held);
}

void X11KeyEventSource::releaseAll() {
    if (pressed_.empty() && !lifting_) return;
    while (!pressed_.empty()) release(pressed_.back());
    restoreUserModifiers();
    XSync(display_, False);
}

void X11KeyEventSource::liftUserModifiers() {
    char keymap[32] = {};
    XQueryKeymap(display_, keymap);
    if (XModifierKeymap* map = XGetModifierMapping(display_)) {
        for (int i = 0; i < 8 * map->max_keypermod; ++i) {
            const Keycode key = map->modifiermap[i];
            if (key == 0 || !isDown(keymap, key)) continue;
            if (std::find(lifted_.begin(), lifted_.end(), key) != lifted_.end()) continue;
            XTestFakeKeyEvent(display_, key, False, CurrentTime);
            lifted_.push_back(key);
        }
        XFreeModifiermap(map);
    }
    XkbStateRec state{};
    if (XkbGetState(display_, XkbUseCoreKbd, &state) == Success && state.locked_mods != 0) {
        liftedLocks_ = state.locked_mods;
        XkbLockModifiers(display_, XkbUseCoreKbd, liftedLocks_, 0);
    }
    lifting_ = true;
}

void X11KeyEventSource::restoreUserModifiers() {
    if (!lifting_) return;
    for (Keycode key : lifted_) XTestFakeKeyEvent(display_, key, True, CurrentTime);
    if (liftedLocks_ != 0) XkbLockModifiers(display_, XkbUseCoreKbd, liftedLocks_, liftedLocks_);
    lifted_.clear();
    liftedLocks_ = 0;
    lifting_ = false;
}

}  // namespace tavi
