#include "platform/qt/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/linux/formats/ClipboardBodies.h"

namespace tavi {

void QtPasteboard::clearContents() { QGuiApplication::clipboard()->clear(); }

bool QtPasteboard::writeObjects(const std::vector<PasteboardItem>& items) {
    std::vector<std::string> urls;
    std::vector<std::string> texts;
    for (const auto& item : items) {
        for (const auto& [type, value] : item.representations) {
            (type == PasteboardType::FileURL ? urls : texts).push_back(value);
        }
    }
    auto* offer = new QMimeData;  // the clipboard takes it over
    if (!urls.empty()) {
        offer->setData("text/uri-list", QByteArray::fromStdString(ClipboardBodies::uriList(urls)));
        const QByteArray copied = QByteArray::fromStdString(ClipboardBodies::copiedFiles(urls));
        offer->setData("x-special/gnome-copied-files", copied);
        offer->setData("x-special/mate-copied-files", copied);
    }
    // Qt serves text as text/plain, UTF8_STRING, STRING and TEXT; a byte that is not UTF-8
    // shows as U+FFFD there, while the URLs above keep every byte.
    if (!texts.empty()) offer->setText(QString::fromStdString(ClipboardBodies::plainText(texts)));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(offer);
    // Asks the server who owns the selection now: the write took only if it is this offer.
    return clipboard->mimeData() == offer;
}

}  // namespace tavi
