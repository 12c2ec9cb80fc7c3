// The XDG user-dirs reader. Any text: what it finds is an absolute path without trailing
// slashes, and only for a key the text names. And a valid line written last, after any garbage,
// always wins: its value, escaped the way the file format escapes, reads back exactly.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/linux/UserDirs.h"

namespace {

constexpr std::array<std::string_view, 3> keys = {"XDG_DOWNLOAD_DIR", "XDG_DESKTOP_DIR", "XDG_MUSIC_DIR"};
const std::filesystem::path home = "/home/me";

std::string escaped(std::string_view value) {
    std::string text;
    for (char c : value) {
        if (c == '"' || c == '\\' || c == '$' || c == '`') text += '\\';
        text += c;
    }
    return text;
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return -1;
    const std::string_view key = keys[data[0] % keys.size()];
    const bool underHome = data[0] & 0x80;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    if (const auto found = tavi::userDirectory(input, key, home)) {
        const std::string& path = found->native();
        FUZZ_CHECK(path.starts_with('/'));
        FUZZ_CHECK(path == "/" || !path.ends_with('/'));
        FUZZ_CHECK(input.find(key) != std::string_view::npos);
    }

    // Garbage, then one valid line whose value is the rest of the input.
    const auto cut = input.find('\0');
    if (cut == std::string_view::npos) return 0;
    const std::string_view garbage = input.substr(0, cut);
    std::string value(input.substr(cut + 1));
    if (value.find('\n') != std::string::npos || value.find('\0') != std::string::npos) return 0;
    const std::string prefix = underHome ? "$HOME/" : "/";
    const std::string text = std::string(garbage) + "\n" + std::string(key) + "=\"" + prefix + escaped(value) + "\"\n";
    const std::string expected = withoutTrailingSlashes((underHome ? home.native() + "/" : "/") + value);
    const auto found = tavi::userDirectory(text, key, home);
    FUZZ_CHECK(found.has_value());
    FUZZ_CHECK(found->native() == expected);
    return 0;
}
