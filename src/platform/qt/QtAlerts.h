#pragma once

#include "platform/Alerts.h"

namespace tavi {

class QtAlerts : public Alerts {
public:
    void runModal(const Alert& alert) override;
};

}  // namespace tavi
