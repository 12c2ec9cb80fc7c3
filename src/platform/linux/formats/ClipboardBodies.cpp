#include "platform/linux/formats/ClipboardBodies.h"

#include <string_view>

#include "platform/PercentEncoding.h"

namespace tavi::ClipboardBodies {
namespace {

// C1 controls (U+0080 to U+009F) are C2 80 to C2 9F in UTF-8.
bool startsC1Control(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xC2 &&
           static_cast<unsigned char>(bytes[1]) >= 0x80 && static_cast<unsigned char>(bytes[1]) <= 0x9F;
}

std::string pathAsText(std::string_view path) {
    std::string text;
    text.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto byte = static_cast<unsigned char>(path[i]);
        if (byte < 0x20 || byte == 0x7F) {
            appendPercentEscaped(text, byte);
        } else if (startsC1Control(path.substr(i))) {
            appendPercentEscaped(text, byte);
            appendPercentEscaped(text, static_cast<unsigned char>(path[++i]));
        } else {
            text += static_cast<char>(byte);
        }
    }
    return text;
}

}  // namespace

Representations representationsOf(const std::vector<PasteboardItem>& items) {
    Representations found;
    for (const auto& item : items) {
        for (const auto& [type, value] : item.representations) {
            (type == PasteboardType::FileURL ? found.urls : found.texts).push_back(value);
        }
    }
    return found;
}

std::string uriList(const std::vector<std::string>& urls) {
    std::string body;
    for (const auto& url : urls) body += url + "\r\n";
    return body;
}

std::string copiedFiles(const std::vector<std::string>& urls) {
    std::string body = "copy";
    for (const auto& url : urls) body += "\n" + url;
    return body;
}

std::string plainText(const std::vector<std::string>& paths) {
    std::string body;
    for (const auto& path : paths) {
        if (!body.empty()) body += '\n';
        body += pathAsText(path);
    }
    return body;
}

}  // namespace tavi::ClipboardBodies
