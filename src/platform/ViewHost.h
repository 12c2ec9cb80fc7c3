#pragma once

namespace tavi {

// What shows a view: a panel's window, a menu row, an offscreen image.
class ViewHost {
public:
    virtual ~ViewHost() = default;
    // Asks for a redraw on the next display cycle.
    virtual void setNeedsDisplay() = 0;
};

}  // namespace tavi
