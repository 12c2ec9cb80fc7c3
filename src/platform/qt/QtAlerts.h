/*
 * Declares the alert presenter, whose call returns once the alert closes.
 */
#pragma once

#include "platform/DesktopServices.h"

namespace tavi {

class QtAlerts : public Alerts {
public:
    void runModal(const Alert& alert) override;
};

}  // namespace tavi
