/*
 * Types a keystroke through XTest and then gives the keyboard back as the user had it. A key-down
 * reads the keymap, the XKB state and the modifier map, chooses a key, lifts the user's modifiers,
 * and then presses its own modifiers and the key. The key-up releases these and restores what was
 * lifted. Between the two, pressed_ lists what this source holds, while lifting_ and the lifted
 * fields record what must come back. The checks and the choice of key come before the first XTest
 * event, so a key-down that cannot be carried out presses and lifts nothing.
 */
#include "platform/x11/X11KeyEventSource.h"

#include <algorithm>

#include "platform/Events.h"
#include "platform/x11/X11Keymap.h"
#include "platform/x11/X11SpareKey.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tavi {
namespace {

KeySym keysymFor(int virtualKey) {
    switch (virtualKey) {
        case KeyCode::V: return XK_v;
        case KeyCode::Insert: return XK_Insert;
        default: return NoSymbol;
    }
}

// XQueryKeymap gives one bit per keycode, lowest bit first: keycode 37 is bit 5 of byte 4.
bool isDown(const char keymap[32], unsigned keycode) { return keymap[keycode / 8] & (1 << (keycode % 8)); }

// Every key bound to a modifier, and the first bound to Control and to Shift: that is the key
// that gives the modifier whatever symbol it carries (Caps Lock's key, say, when it is swapped
// with Control).
struct ModifierKeys {
    std::vector<unsigned char> all;
    unsigned char control = 0;
    unsigned char shift = 0;
};

unsigned char firstKeyOf(const XModifierKeymap& map, int modifierIndex) {
    // The map is eight rows of max_keypermod slots, and a slot holding 0 is empty. With 4 slots a
    // row, Control, at index 2, has slots 8 to 11.
    for (int i = 0; i < map.max_keypermod; ++i)
        if (const unsigned char key = map.modifiermap[modifierIndex * map.max_keypermod + i]) return key;
    return 0;
}

ModifierKeys readModifierKeys(Display* display) {
    ModifierKeys keys;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return keys;
    // Empty slots and repeated keys are copied too; liftUserModifiers skips both.
    keys.all.assign(map->modifiermap, map->modifiermap + 8 * map->max_keypermod);
    keys.control = firstKeyOf(*map, ControlMapIndex);
    keys.shift = firstKeyOf(*map, ShiftMapIndex);
    XFreeModifiermap(map);
    return keys;
}

}  // namespace

X11KeyEventSource::~X11KeyEventSource() { releaseAll(); }

std::optional<KeyEvent> X11KeyEventSource::createKeyEvent(int virtualKey, bool keyDown) {
    if (keysymFor(virtualKey) == NoSymbol) return std::nullopt;
    return KeyEvent{virtualKey, keyDown, 0};
}

void X11KeyEventSource::post(const KeyEvent& event) {
    // A key-up ignores its own virtualKey and flags: it releases the key that the last key-down
    // chose, even if the layout has changed since.
    if (event.keyDown) {
        pressDown(keysymFor(event.virtualKey), event.flags);
    } else {
        // One key at a time: once it is up, its modifiers go up and the user's come back.
        if (typed_ != 0) release(typed_);
        typed_ = 0;
        releaseAll();
    }
}

void X11KeyEventSource::pressDown(unsigned long keysym, std::uint64_t flags) {
    const std::optional<X11Keymap> keymap = X11Keymap::read(display_);
    XkbStateRec state{};
    if (!keymap || XkbGetState(display_, XkbUseCoreKbd, &state) != Success) return;
    const ModifierKeys modifiers = readModifierKeys(display_);
    // Without its modifiers the keystroke would type a plain letter into the user's document.
    if ((flags & KeyFlag::Command) && modifiers.control == 0) return;
    if ((flags & KeyFlag::Shift) && modifiers.shift == 0) return;
    const std::optional<Choice> choice = chooseKey(keysym, *keymap, state, modifiers.all);
    if (!choice) return;

    // A second key-down before the key-up must not lift again: it would take the modifiers pressed
    // here for the user's own and press them again on restoring.
    if (!lifting_) liftUserModifiers(modifiers.all, state);
    if (choice->lockedGroup && !liftedGroup_) {
        liftedGroup_ = state.locked_group;
        XkbLockGroup(display_, XkbUseCoreKbd, *choice->lockedGroup);
    }
    if (flags & KeyFlag::Command) press(modifiers.control);
    if (flags & KeyFlag::Shift) press(modifiers.shift);
    press(choice->key);
    typed_ = choice->key;
    XSync(display_, False);
}

std::optional<X11KeyEventSource::Choice> X11KeyEventSource::chooseKey(unsigned long keysym, const X11Keymap& keymap,
                                                                      const XkbStateRec& state,
                                                                      const std::vector<Keycode>& modifierKeys) {
    // The lent key is left to the spare key, which keeps it while it is in use.
    const Keycode lent = spareKey_.lentKey();
    if (const Keycode key = keymap.keyTyping(keysym, state.group, lent)) return Choice{key, std::nullopt};
    // The group in force is the sum of the base, latched and locked ones, wrapped.
    const int groups = keymap.groupCount();
    for (int group = 0; group < groups; ++group) {
        if (group == state.group) continue;
        if (const Keycode key = keymap.keyTyping(keysym, group, lent)) {
            // Solves that sum for the locked group; the second wrap is needed because % keeps the
            // sign in C++. With 3 groups, group 0 wanted and a base group of 1, -1 becomes 2, and
            // 1 + 2 wraps to 0.
            const int locked = ((group - state.base_group - state.latched_group) % groups + groups) % groups;
            return Choice{key, locked};
        }
    }
    if (const Keycode key = spareKey_.lend(keysym, keymap, modifierKeys.data(), int(modifierKeys.size())))
        return Choice{key, std::nullopt};
    return std::nullopt;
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
    // Comes after the releases: a Control key both held by the user and pressed here would
    // otherwise end up released.
    restoreUserModifiers();
    XSync(display_, False);
}

void X11KeyEventSource::liftUserModifiers(const std::vector<Keycode>& modifierKeys, const XkbStateRec& state) {
    char keymap[32] = {};
    XQueryKeymap(display_, keymap);
    for (const Keycode key : modifierKeys) {
        if (key == 0 || !isDown(keymap, key)) continue;
        // A key listed twice gets one release here and one press on restoring.
        if (std::find(lifted_.begin(), lifted_.end(), key) != lifted_.end()) continue;
        XTestFakeKeyEvent(display_, key, False, CurrentTime);
        lifted_.push_back(key);
    }
    if (state.locked_mods != 0) {
        liftedLocks_ = state.locked_mods;
        // Clears just the bits in the mask: for locks of 0x02, mask 0x02 with values 0 unlocks,
        // and 0x02 with 0x02 locks again on restoring.
        XkbLockModifiers(display_, XkbUseCoreKbd, liftedLocks_, 0);
    }
    lifting_ = true;
}

void X11KeyEventSource::restoreUserModifiers() {
    if (!lifting_) return;
    if (liftedGroup_) XkbLockGroup(display_, XkbUseCoreKbd, *liftedGroup_);
    for (const Keycode key : lifted_) XTestFakeKeyEvent(display_, key, True, CurrentTime);
    if (liftedLocks_ != 0) XkbLockModifiers(display_, XkbUseCoreKbd, liftedLocks_, liftedLocks_);
    lifted_.clear();
    liftedLocks_ = 0;
    liftedGroup_.reset();
    lifting_ = false;
}

}  // namespace tavi
