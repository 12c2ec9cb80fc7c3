#pragma once

#include "platform/Events.h"

struct _XDisplay;

namespace tavi {

// Paste keystrokes through the XTest extension, on one connection of its own that is opened
// on first use (and again after a failed attempt).
class X11KeyEvents : public KeyEvents {
public:
    X11KeyEvents() = default;
    ~X11KeyEvents() override;
    X11KeyEvents(const X11KeyEvents&) = delete;
    X11KeyEvents& operator=(const X11KeyEvents&) = delete;

    // Null without a display or without XTest on it.
    std::unique_ptr<KeyEventSource> createSource() override;

private:
    _XDisplay* display_ = nullptr;
};

}  // namespace tavi
