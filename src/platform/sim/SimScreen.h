/*
 * Reports whatever scale the test sets, 2.0 by default; nullopt reports none.
 */
#pragma once

#include "platform/Windowing.h"

namespace tavi {

class SimScreen : public Screen {
public:
    std::optional<double> mainScreenBackingScaleFactor() const override { return scale; }
    std::optional<double> scale = 2.0;
};

}  // namespace tavi
