// The ".hidden" reader against the plain reading of the format: every non-empty line, byte for
// byte, is one name, and nothing else is.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/linux/HiddenList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::set<std::string> expected;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty()) expected.insert(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) expected.insert(line);

    const auto names = tavi::parseHiddenList(text);
    FUZZ_CHECK(std::set<std::string>(names.begin(), names.end()) == expected);
    return 0;
}
