#pragma once

#include <optional>

#include "platform/Color.h"
#include "platform/Font.h"

namespace tavi {

// The attributes of a run of text; `kern` is extra space after each character, in points.
struct TextStyle {
    Font font;
    Color color;
    std::optional<double> kern;
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

}  // namespace tavi
