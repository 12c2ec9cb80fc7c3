#pragma once

#include "platform/KeyEvents.h"

namespace tavi {

class X11KeyEvents : public KeyEvents {
public:
    std::unique_ptr<KeyEventSource> createSource() override;
};

}  // namespace tavi
