#pragma once

#include "platform/Screen.h"

namespace tavi {

class SimScreen : public Screen {
public:
    std::optional<double> mainScreenBackingScaleFactor() const override { return scale; }
    std::optional<double> scale = 2.0;
};

}  // namespace tavi
