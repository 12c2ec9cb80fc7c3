#include "files/FileURL.h"

namespace tavi {
namespace {

bool keepsAsIs(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
}

}  // namespace

std::string fileURL(const std::filesystem::path& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    const std::string& bytes = path.native();
    std::string url = "file://";
    url.reserve(url.size() + bytes.size() * 3);
    for (unsigned char byte : bytes) {
        if (keepsAsIs(byte)) {
            url += static_cast<char>(byte);
        } else {
            url += '%';
            url += hex[byte >> 4];
            url += hex[byte & 0xF];
        }
    }
    return url;
}

}  // namespace tavi
