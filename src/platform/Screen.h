#pragma once

#include <optional>

namespace tavi {

class Screen {
public:
    virtual ~Screen() = default;
    // Pixels per point of the main screen; nothing when there is no screen.
    virtual std::optional<double> mainScreenBackingScaleFactor() const = 0;
};

}  // namespace tavi
