#include "platform/qt/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/linux/formats/ClipboardBodies.h"

namespace tavi {

void QtPasteboard::clearContents() {
    offer_ = nullptr;
    QGuiApplication::clipboard()->clear(mode_);
}

bool QtPasteboard::writeObjects(const std::vector<PasteboardItem>& items) {
    const auto [urls, texts] = ClipboardBodies::representationsOf(items);
    auto* offer = new QMimeData;  // the clipboard takes it over
    if (!urls.empty()) {
        offer->setData("text/uri-list", QByteArray::fromStdString(ClipboardBodies::uriList(urls)));
        const QByteArray copied = QByteArray::fromStdString(ClipboardBodies::copiedFiles(urls));
        offer->setData("x-special/gnome-copied-files", copied);
        offer->setData("x-special/mate-copied-files", copied);
    }
    // Qt serves text as text/plain, UTF8_STRING, STRING and TEXT; there control characters are
    // escaped and a byte that is not UTF-8 shows as U+FFFD, while the URLs above keep every byte.
    if (!texts.empty()) offer->setText(QString::fromStdString(ClipboardBodies::plainText(texts)));
    QGuiApplication::clipboard()->setMimeData(offer, mode_);
    offer_ = offer;
    return ownsContents();
}

// Qt asks the server who owns the selection now: it is ours only while Qt still hands back our
// offer. Qt learns of a new owner only when its SelectionClear event is read, which may not
// have happened yet.
bool QtPasteboard::ownsContents() { return offer_ && QGuiApplication::clipboard()->mimeData(mode_) == offer_; }

}  // namespace tavi
