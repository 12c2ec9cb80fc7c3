#pragma once

#include <optional>

#include "platform/KeyEvent.h"

namespace tavi {

// Synthesizes keystrokes for the application in front. Destroying a source releases any key
// it still holds down.
class KeyEventSource {
public:
    virtual ~KeyEventSource() = default;
    virtual std::optional<KeyEvent> createKeyEvent(int virtualKey, bool keyDown) = 0;
    virtual void post(const KeyEvent& event) = 0;
};

}  // namespace tavi
