#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavi {

// The text as a whole decimal number in 64 bits: an optional "-" and digits, nothing before or
// after them. Anything else, or a number out of range, is none.
inline std::optional<std::int64_t> wholeNumber(std::string_view text) {
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

}  // namespace tavi
