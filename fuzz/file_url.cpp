// The file-URL encoder: any path of bytes (no NUL, as the kernel allows) comes back byte for
// byte from an independent decoder, and the URL holds only characters that survive every
// clipboard body: no blank, no CR or LF, no "%" that does not start an escape.
#include <cstdint>
#include <string>
#include <string_view>

#include "FileURLDecoding.h"
#include "FuzzCheck.h"
#include "files/FileURL.h"

namespace {

bool isSafeURLCharacter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("-._~/%:").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.find('\0') != std::string::npos) return -1;  // no path holds a NUL
    const std::string path = "/" + bytes;

    const std::string url = tavi::fileURL(path);
    for (unsigned char c : url) FUZZ_CHECK(isSafeURLCharacter(c));
    const auto decoded = decodeFileURL(url);
    FUZZ_CHECK(decoded.has_value());
    FUZZ_CHECK(*decoded == path);
    return 0;
}
