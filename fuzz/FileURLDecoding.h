#pragma once

#include <optional>
#include <string>
#include <string_view>

// An independent reader of file URLs: "file://", then bytes where "%" must start two hex digits.
// Strict on purpose, so an encoder that writes anything ambiguous is caught.
inline std::optional<std::string> decodeFileURL(std::string_view url) {
    constexpr std::string_view scheme = "file://";
    if (url.substr(0, scheme.size()) != scheme) return std::nullopt;
    url.remove_prefix(scheme.size());
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string path;
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (url[i] != '%') {
            path += url[i];
            continue;
        }
        if (i + 2 >= url.size()) return std::nullopt;
        const int high = hexValue(url[i + 1]), low = hexValue(url[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        path += static_cast<char>(high << 4 | low);
        i += 2;
    }
    return path;
}
