#include "platform/sim/SimWindowing.h"

namespace tavi {
namespace {

// The panel handed to the core; the windowing keeps a weak view of the same object.
class OwnedSimPanel : public Panel {
public:
    explicit OwnedSimPanel(std::shared_ptr<SimPanel> panel) : panel_(std::move(panel)) {}
    Rect frame() const override { return panel_->frame(); }
    void setContentView(std::shared_ptr<View> view) override { panel_->setContentView(std::move(view)); }
    void makeKeyAndOrderFront() override { panel_->makeKeyAndOrderFront(); }
    void makeFirstResponder(View& view) override { panel_->makeFirstResponder(view); }
    void orderOut() override { panel_->orderOut(); }

private:
    std::shared_ptr<SimPanel> panel_;
};

}  // namespace

std::unique_ptr<Panel> SimWindowing::createPanel(Rect contentRect, const PanelOptions& options) {
    auto panel = std::make_shared<SimPanel>(contentRect, options);
    // A gone panel's weak view would keep its memory for the life of the platform.
    std::erase_if(panels_, [](const std::weak_ptr<SimPanel>& each) { return each.expired(); });
    panels_.push_back(panel);
    ++created_;
    return std::make_unique<OwnedSimPanel>(panel);
}

SimPanel* SimWindowing::keyPanel() const {
    for (auto it = panels_.rbegin(); it != panels_.rend(); ++it) {
        auto panel = it->lock();
        if (panel && panel->visible && panel->isKey) return panel.get();
    }
    return nullptr;
}

void SimWindowing::deliverKey(const Event& event) {
    SimPanel* panel = keyPanel();
    if (panel && panel->firstResponder) panel->firstResponder->keyDown(event);
}

}  // namespace tavi
