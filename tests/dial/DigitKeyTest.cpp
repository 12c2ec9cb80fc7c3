/*
 * Pins down which key texts parseDigitKey turns into a number: an optional single sign followed by
 * ASCII digits, with nothing before or after, and no value for the rest.
 */
#include "dial/DigitKey.h"

#include <gtest/gtest.h>

#include <limits>

namespace tavi {
namespace {

TEST(DigitKey, ReadsSignedDecimalIntegersOnly) {
    using Limits = std::numeric_limits<std::int64_t>;
    struct Case {
        const char* text;
        std::optional<std::int64_t> number;
    };
    // Both ends of the 64-bit range parse, and one step beyond either gives nullopt instead of
    // wrapping. Leading zeros are accepted, while digits of other scripts are refused.
    const Case cases[] = {
        {"0", 0},
        {"7", 7},
        {"+3", 3},
        {"-1", -1},
        {"007", 7},
        {"9223372036854775807", Limits::max()},
        {"-9223372036854775808", Limits::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"-+1", std::nullopt},
        {"++1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1a", std::nullopt},
        {"a", std::nullopt},
        {"0x1", std::nullopt},
        {"1.0", std::nullopt},
        {"\u0e53", std::nullopt},  // Thai digit three
        {"\uff13", std::nullopt},  // fullwidth three
        {"\u0663", std::nullopt},  // Arabic-Indic three
    };
    for (const Case& test : cases) {
        // Names the failing text, since all cases share one expectation.
        SCOPED_TRACE(test.text);
        EXPECT_EQ(parseDigitKey(test.text), test.number);
    }
}

}  // namespace
}  // namespace tavi
