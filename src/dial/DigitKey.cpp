/*
 * Converts key text to an integer in two stages: a check that everything after an optional sign is
 * a digit, then from_chars for the value.
 */
#include "dial/DigitKey.h"

#include <algorithm>
#include <charconv>

namespace tavi {

std::optional<std::int64_t> parseDigitKey(std::string_view characters) {
    std::string_view digits = characters;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // from_chars takes a leading "-" but not a "+".
    const char* first = characters.front() == '+' ? digits.data() : characters.data();
    const char* last = characters.data() + characters.size();
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // Digits alone don't guarantee a fit: 9223372036854775808 passes the check above but is out of
    // range here.
    if (error != std::errc{} || end != last) return std::nullopt;
    return value;
}

}  // namespace tavi
