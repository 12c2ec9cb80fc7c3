#pragma once

#include <QWindow>

namespace tavi {

// What a panel window needs from the session's window system that Qt does not offer; the
// composition root provides it.
class QtWindowSystem {
public:
    virtual ~QtWindowSystem() = default;
    // Whether a compositing manager shows translucent windows translucent.
    virtual bool compositorRunning() = 0;
    // From now on `window` hears button presses and releases alone: no motion, no crossings.
    virtual void hearOnlyButtons(WId window) = 0;
};

}  // namespace tavi
