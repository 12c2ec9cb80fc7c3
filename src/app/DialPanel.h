#pragma once

#include <memory>

#include "platform/Windowing.h"

namespace tavi {

// The borderless, see-through overlay that hosts the dial: it floats above other windows and
// takes key focus so digits and Escape reach the dial.
class DialPanel : public Panel {
public:
    explicit DialPanel(Rect contentRect);

    Rect frame() const override { return window_->frame(); }
    void setContentView(std::shared_ptr<View> view) override { window_->setContentView(std::move(view)); }
    void makeKeyAndOrderFront() override { window_->makeKeyAndOrderFront(); }
    void makeFirstResponder(View& view) override { window_->makeFirstResponder(view); }
    void orderOut() override { window_->orderOut(); }

private:
    std::unique_ptr<Panel> window_;
};

}  // namespace tavi
