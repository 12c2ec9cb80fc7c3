#pragma once

#include <memory>

#include "platform/Events.h"

struct _XDisplay;

namespace tavi {

class X11SpareKey;

// Paste keystrokes through the XTest extension, on one connection of its own that is opened
// on first use (and again after a failed attempt).
class X11KeyEvents : public KeyEvents {
public:
    X11KeyEvents();
    ~X11KeyEvents() override;
    X11KeyEvents(const X11KeyEvents&) = delete;
    X11KeyEvents& operator=(const X11KeyEvents&) = delete;

    // Null without a display, or without XTest or XKB on it.
    std::unique_ptr<KeyEventSource> createSource() override;

private:
    _XDisplay* display_ = nullptr;
    std::unique_ptr<X11SpareKey> spareKey_;
};

}  // namespace tavi
