#pragma once

#include <algorithm>

namespace tavi {

// sRGB with alpha.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // Alphas above 1 count as 1.
    Color withAlpha(double a) const { return {red, green, blue, std::clamp(a, 0.0, 1.0)}; }
    static Color black() { return {0, 0, 0, 1}; }
    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace tavi
