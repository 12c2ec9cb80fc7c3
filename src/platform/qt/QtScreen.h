#pragma once

#include "platform/Screen.h"

namespace tavi {

class QtScreen : public Screen {
public:
    std::optional<double> mainScreenBackingScaleFactor() const override;
};

}  // namespace tavi
