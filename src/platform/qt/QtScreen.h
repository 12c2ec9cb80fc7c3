/*
 * Declares the Qt screen that reports the main screen's scale.
 */
#pragma once

#include "platform/Windowing.h"

namespace tavi {

class QtScreen : public Screen {
public:
    std::optional<double> mainScreenBackingScaleFactor() const override;
};

}  // namespace tavi
