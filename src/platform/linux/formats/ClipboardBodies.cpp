#include "platform/linux/formats/ClipboardBodies.h"

namespace tavi::ClipboardBodies {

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
        body += path;
    }
    return body;
}

}  // namespace tavi::ClipboardBodies
