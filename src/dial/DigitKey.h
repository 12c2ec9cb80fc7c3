#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavi {

// Reads a key's characters as a decimal integer: an optional "+" or "-", then one or more ASCII
// digits and nothing else, within the signed 64-bit range. Anything else is no number.
std::optional<std::int64_t> parseDigitKey(std::string_view characters);

}  // namespace tavi
