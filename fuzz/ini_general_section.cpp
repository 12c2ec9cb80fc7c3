// The settings file's line editor. Any text: setting a key makes it read back as set, leaves every
// other key's value as it was, and keeps every byte of the text but the old value (the new line
// or section goes in one place). Setting the same value again changes nothing.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/linux/formats/IniGeneralSection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return -1;
    const std::string_view key = data[0] & 1 ? "shakeMode" : "sourceFolder";
    const std::string_view other = data[0] & 1 ? "sourceFolder" : "shakeMode";
    const std::string value = std::to_string(static_cast<std::int8_t>(data[0]));
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    const auto before = tavi::iniGeneralValue(text, key);
    const std::string edited = tavi::withIniGeneralValue(text, key, value);
    FUZZ_CHECK(tavi::iniGeneralValue(edited, key) == value);
    FUZZ_CHECK(tavi::iniGeneralValue(edited, other) == tavi::iniGeneralValue(text, other));
    FUZZ_CHECK(tavi::withIniGeneralValue(edited, key, value) == edited);

    std::size_t prefix = 0;
    while (prefix < text.size() && prefix < edited.size() && text[prefix] == edited[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < text.size() - prefix && suffix < edited.size() - prefix &&
           text[text.size() - 1 - suffix] == edited[edited.size() - 1 - suffix])
        ++suffix;
    FUZZ_CHECK(prefix + suffix + (before ? before->size() : 0) >= text.size());
    return 0;
}
