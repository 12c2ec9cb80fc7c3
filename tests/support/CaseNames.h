#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace tavi::test {

// Names each case of a parameterized suite after its `what`, in camel case ("last line wins"
// becomes LastLineWins), so test names read as the case rather than as its bytes.
struct NamedAfterWhat {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        std::string name;
        bool startsWord = true;
        for (const char c : std::string(info.param.what)) {
            const auto byte = static_cast<unsigned char>(c);
            if (!std::isalnum(byte)) {
                startsWord = true;
                continue;
            }
            name += startsWord ? static_cast<char>(std::toupper(byte)) : c;
            startsWord = false;
        }
        return name;
    }
};

}  // namespace tavi::test
