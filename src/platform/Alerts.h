#pragma once

#include "platform/Alert.h"

namespace tavi {

class Alerts {
public:
    virtual ~Alerts() = default;
    // Returns once the user has dismissed the alert.
    virtual void runModal(const Alert& alert) = 0;
};

}  // namespace tavi
