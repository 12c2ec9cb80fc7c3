#pragma once

#include <functional>
#include <vector>

#include "platform/DesktopServices.h"

namespace tavi {

// Records each alert; `whileShown` runs as if during the modal session, then the alert is dismissed.
class SimAlerts : public Alerts {
public:
    void runModal(const Alert& alert) override {
        shown.push_back(alert);
        if (whileShown) whileShown(alert);
    }
    std::vector<Alert> shown;
    std::function<void(const Alert&)> whileShown;
};

}  // namespace tavi
