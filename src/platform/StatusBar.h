/*
 * Hands out status items, each owned solely by the caller through a unique_ptr.
 */
#pragma once

#include <memory>

#include "platform/StatusItem.h"

namespace tavi {

class StatusBar {
public:
    virtual ~StatusBar() = default;
    virtual std::unique_ptr<StatusItem> createStatusItem() = 0;
};

}  // namespace tavi
