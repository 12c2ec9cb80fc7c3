#pragma once

#include <memory>

#include "platform/Rect.h"
#include "platform/View.h"

namespace tavi {

// A borderless window holding one content view.
class Panel {
public:
    virtual ~Panel() = default;
    virtual Rect frame() const = 0;
    virtual void setContentView(std::shared_ptr<View> view) = 0;
    virtual void makeKeyAndOrderFront() = 0;
    virtual void makeFirstResponder(View& view) = 0;
    virtual void orderOut() = 0;
};

}  // namespace tavi
