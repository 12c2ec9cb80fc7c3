#pragma once

#include <memory>

#include "platform/KeyEventSource.h"

namespace tavi {

class KeyEvents {
public:
    virtual ~KeyEvents() = default;
    // A new source over the combined session state; null when none can be made.
    virtual std::unique_ptr<KeyEventSource> createSource() = 0;
};

}  // namespace tavi
