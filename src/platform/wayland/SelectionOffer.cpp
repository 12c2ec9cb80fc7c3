#include "platform/wayland/SelectionOffer.h"

#include <QString>
#include <algorithm>
#include <cstring>

#include "platform/linux/formats/ClipboardBodies.h"

namespace tavi {
namespace {

// Qt's X11 clipboard serves text/x-moz-url as the first line of the URI list, CR LF included,
// in UTF-16 of the machine's byte order. URLs are percent-encoded ASCII.
std::string mozillaUrl(const std::string& firstUrl) {
    const std::u16string line = QString::fromLatin1(firstUrl + "\r\n").toStdU16String();
    std::string body(line.size() * sizeof(char16_t), '\0');
    std::memcpy(body.data(), line.data(), body.size());
    return body;
}

}  // namespace

SelectionOffer SelectionOffer::of(const std::vector<PasteboardItem>& items) {
    const auto [urls, texts] = ClipboardBodies::representationsOf(items);
    SelectionOffer offer;
    const auto add = [&offer](std::vector<const char*> types, std::string body) {
        auto shared = std::make_shared<const std::string>(std::move(body));
        for (const char* type : types) offer.bodies.emplace_back(type, shared);
    };
    if (!urls.empty()) {
        add({"text/uri-list"}, ClipboardBodies::uriList(urls));
        add({"text/x-moz-url"}, mozillaUrl(urls.front()));
        add({"x-special/gnome-copied-files", "x-special/mate-copied-files"}, ClipboardBodies::copiedFiles(urls));
    }
    if (!texts.empty()) {
        // Through QString, as on X11: a byte that is not UTF-8 becomes U+FFFD in the text.
        const QString text = QString::fromStdString(ClipboardBodies::plainText(texts));
        add({"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"}, text.toStdString());
        add({"STRING", "TEXT"}, text.toLatin1().toStdString());
    }
    return offer;
}

std::shared_ptr<const std::string> SelectionOffer::body(const std::string& mimeType) const {
    const auto it =
        std::find_if(bodies.begin(), bodies.end(), [&](const auto& entry) { return entry.first == mimeType; });
    return it == bodies.end() ? nullptr : it->second;
}

}  // namespace tavi
