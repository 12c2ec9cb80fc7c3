#include "platform/linux/UserDirs.h"

#include <cstdlib>
#include <string>

namespace tavi {
namespace {

constexpr std::string_view blanks = " \t";

std::string_view trimLeft(std::string_view s) {
    const auto start = s.find_first_not_of(blanks);
    return start == std::string_view::npos ? std::string_view{} : s.substr(start);
}

// Shortens `s` only on a match, so a failed attempt leaves it ready for another try.
bool consume(std::string_view& s, std::string_view prefix) {
    if (!s.starts_with(prefix)) return false;
    s.remove_prefix(prefix.size());
    return true;
}

// The unescaped contents of a double-quoted value at the start of `s`; nothing if unterminated.
std::optional<std::string> quoted(std::string_view s) {
    if (!consume(s, "\"")) return std::nullopt;
    std::string value;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') return value;
        // The byte after a backslash is taken literally, so an escaped quote does not end the
        // value.
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        value += s[i];
    }
    return std::nullopt;
}

std::filesystem::path withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::optional<std::filesystem::path> valueOfLine(std::string_view line, std::string_view key,
                                                 const std::filesystem::path& home) {
    line = trimLeft(line);
    if (!consume(line, key)) return std::nullopt;
    line = trimLeft(line);
    // Requiring the equals sign next keeps a key from matching a longer one that merely starts
    // with it.
    if (!consume(line, "=")) return std::nullopt;
    auto value = quoted(trimLeft(line));
    if (!value) return std::nullopt;
    std::string_view rest = *value;
    // `$HOME` must be a whole path component: `$HOMEX/a` fails here and, not starting with a
    // slash, is ignored below.
    if (consume(rest, "$HOME") && (rest.empty() || rest.front() == '/'))
        return withoutTrailingSlashes(home.native() + std::string(rest));
    if (value->starts_with('/')) return withoutTrailingSlashes(std::move(*value));
    return std::nullopt;
}

}  // namespace

std::filesystem::path configHome(const std::filesystem::path& home) {
    const char* configured = std::getenv("XDG_CONFIG_HOME");
    return configured && *configured == '/' ? std::filesystem::path(configured) : home / ".config";
}

std::optional<std::filesystem::path> userDirectory(std::string_view userDirsText, std::string_view key,
                                                   const std::filesystem::path& home) {
    std::optional<std::filesystem::path> found;
    while (!userDirsText.empty()) {
        const auto end = userDirsText.find('\n');
        if (auto value = valueOfLine(userDirsText.substr(0, end), key, home)) found = std::move(value);
        userDirsText = end == std::string_view::npos ? std::string_view{} : userDirsText.substr(end + 1);
    }
    return found;
}

}  // namespace tavi
