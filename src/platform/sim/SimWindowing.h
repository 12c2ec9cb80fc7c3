#pragma once

#include <vector>

#include "platform/Windowing.h"
#include "platform/sim/SimPanel.h"

namespace tavi {

class SimWindowing : public Windowing {
public:
    std::unique_ptr<Panel> createPanel(Rect contentRect, const PanelOptions& options) override;

    // The visible key panel, if any (the last one made key that is still shown and alive).
    SimPanel* keyPanel() const;
    // Hands a key event to the key panel's first responder.
    void deliverKey(const Event& event);
    int panelsCreated() const { return created_; }

private:
    int created_ = 0;
    std::vector<std::weak_ptr<SimPanel>> panels_;
};

}  // namespace tavi
