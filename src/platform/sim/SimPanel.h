/*
 * Keeps a panel's state in public fields without drawing anything. Showing sets both visible and
 * key, hiding clears both. The panel is also its content view's host: setContentView gives the
 * view a pointer back to it, through which redraw requests reach the counter.
 */
#pragma once

#include <memory>

#include "platform/Windowing.h"

namespace tavi {

// A panel that only records what was done to it; its view's redraw requests are counted.
class SimPanel : public Panel, public ViewHost {
public:
    SimPanel(Rect frame, PanelOptions panelOptions) : options(panelOptions), frame_(frame) {}
    ~SimPanel() override {
        // The view is shared and can outlive the panel, so its pointer back is cleared here.
        if (content) content->setHost(nullptr);
    }

    Rect frame() const override { return frame_; }
    void setContentView(std::shared_ptr<View> view) override {
        if (content) content->setHost(nullptr);
        content = std::move(view);
        if (content) content->setHost(this);
    }
    void makeKeyAndOrderFront() override {
        visible = true;
        isKey = true;
    }
    void makeFirstResponder(View& view) override { firstResponder = &view; }
    void orderOut() override {
        visible = false;
        isKey = false;
    }
    void setNeedsDisplay() override { ++redrawRequests; }

    PanelOptions options;
    std::shared_ptr<View> content;
    View* firstResponder = nullptr;
    bool visible = false;
    bool isKey = false;
    int redrawRequests = 0;

private:
    Rect frame_;
};

}  // namespace tavi
