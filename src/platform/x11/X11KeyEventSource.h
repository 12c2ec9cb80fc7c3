#pragma once

#include <optional>
#include <vector>

#include "platform/Events.h"

struct _XDisplay;
struct _XkbStateRec;

namespace tavi {

class X11Keymap;
class X11SpareKey;

// Posts key events (V and Insert, with Ctrl and Shift) through XTest with exactly the modifiers
// an event asks for, as the keyboard map and layout are at that moment. The key is the one that
// types the symbol in the layout in force; where that layout has none, another group that has
// one is locked for the keystroke, and where no group has one, a spare key is lent the symbol.
// The modifier keys the user holds, the modifiers locked and the locked group are lifted before
// the key goes down and put back once it is up. Destroying the source releases every key it
// still holds and puts back what it lifted, so no key stays down whatever happens between the
// two events.
class X11KeyEventSource : public KeyEventSource {
public:
    X11KeyEventSource(_XDisplay* display, X11SpareKey& spareKey) : display_(display), spareKey_(spareKey) {}
    ~X11KeyEventSource() override;
    X11KeyEventSource(const X11KeyEventSource&) = delete;
    X11KeyEventSource& operator=(const X11KeyEventSource&) = delete;

    // Nothing for a key the core does not type.
    std::optional<KeyEvent> createKeyEvent(int virtualKey, bool keyDown) override;
    void post(const KeyEvent& event) override;

private:
    using Keycode = unsigned char;

    // The key that types `keysym`, and the group to lock while it does (none: leave it).
    struct Choice {
        Keycode key = 0;
        std::optional<int> lockedGroup;
    };

    void pressDown(unsigned long keysym, std::uint64_t flags);
    std::optional<Choice> chooseKey(unsigned long keysym, const X11Keymap& keymap, const _XkbStateRec& state,
                                    const std::vector<Keycode>& modifierKeys);
    void press(Keycode key);
    void release(Keycode key);
    void liftUserModifiers(const std::vector<Keycode>& modifierKeys, const _XkbStateRec& state);
    void restoreUserModifiers();
    void releaseAll();

    _XDisplay* display_;
    X11SpareKey& spareKey_;
    Keycode typed_ = 0;             // the key of the last key-down, for its key-up
    std::vector<Keycode> pressed_;  // held down by this source, in press order
    std::vector<Keycode> lifted_;   // the user's modifier keys released for the keystroke
    unsigned liftedLocks_ = 0;
    std::optional<int> liftedGroup_;  // the user's locked group while another is locked
    bool lifting_ = false;
};

}  // namespace tavi
