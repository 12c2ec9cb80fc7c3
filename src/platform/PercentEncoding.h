#pragma once

#include <string>
#include <string_view>

namespace tavi {

// A byte as %XX, upper-case hex, as URLs escape it.
inline void appendPercentEscaped(std::string& out, unsigned char byte) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += '%';
    out += hex[byte >> 4];
    out += hex[byte & 0xF];
}

// `bytes` with each byte that is not an ASCII letter or digit or one of `alsoKept` escaped: URL
// percent-encoding, the caller naming the characters its URLs keep.
inline std::string percentEncoded(std::string_view bytes, std::string_view alsoKept) {
    const auto kept = [alsoKept](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               alsoKept.find(static_cast<char>(c)) != std::string_view::npos;
    };
    std::string encoded;
    encoded.reserve(bytes.size() * 3);
    for (unsigned char c : bytes) {
        if (kept(c)) encoded += static_cast<char>(c);
        else appendPercentEscaped(encoded, c);
    }
    return encoded;
}

}  // namespace tavi
