#pragma once

#include <vector>

#include "platform/Events.h"

struct _XDisplay;

namespace tavi {

// Posts key events through XTest with exactly the modifiers an event asks for. The modifier
// keys the user holds, and the modifiers locked at that moment, are lifted before the key goes
// down and put back once it is up. Destroying the source releases every key it still holds and
// puts back what it lifted, so no key stays down whatever happens between the two events.
class X11KeyEventSource : public KeyEventSource {
public:
    explicit X11KeyEventSource(_XDisplay* display) : display_(display) {}
    ~X11KeyEventSource() override;
    X11KeyEventSource(const X11KeyEventSource&) = delete;
    X11KeyEventSource& operator=(const X11KeyEventSource&) = delete;

    // Nothing for a key this keyboard map lacks.
    std::optional<KeyEvent> createKeyEvent(int virtualKey, bool keyDown) override;
    void post(const KeyEvent& event) override;

private:
    using Keycode = unsigned char;

    void press(Keycode key);
    void release(Keycode key);
    void liftUserModifiers();
    void restoreUserModifiers();
    void releaseAll();
    bool modifierKeysFor(std::uint64_t flags, std::vector<Keycode>& keys) const;

    _XDisplay* display_;
    std::vector<Keycode> pressed_;  // held down by this source, in press order
    std::vector<Keycode> lifted_;   // the user's modifier keys released for the keystroke
    unsigned liftedLocks_ = 0;
    bool lifting_ = false;
};

}  // namespace tavi
