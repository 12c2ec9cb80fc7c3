// The dial's digit-key parser against a reference written another way: it accepts exactly an
// optional sign and one or more ASCII digits whose value fits in 64 signed bits, and gives that
// value. Thai or Arabic-Indic digits, blanks, a second sign, hex or exponent forms are refused.
#include <cstdint>
#include <optional>
#include <string_view>

#include "FuzzCheck.h"
#include "dial/DigitKey.h"

namespace {

std::optional<std::int64_t> referenceValue(std::string_view text) {
    bool negative = false;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    __int128 magnitude = 0;
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > (static_cast<__int128>(1) << 63)) return std::nullopt;  // stays bounded
    }
    const __int128 value = negative ? -magnitude : magnitude;
    if (value > INT64_MAX || value < INT64_MIN) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(tavi::parseDigitKey(text) == referenceValue(text));
    return 0;
}
