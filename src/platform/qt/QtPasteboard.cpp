#include "platform/qt/QtPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/linux/formats/ClipboardBodies.h"

namespace tavi {
namespace {

// Text offered in UTF-8 only. Qt's X11 clipboard lists STRING and TEXT (Latin-1) beside
// UTF8_STRING for any text/plain it holds, and mutter answers a Wayland client's text/plain
// from the owner's STRING whenever it is listed: Qt 6.8 and later on Wayland read just
// text/plain, so a Thai name arrived there as "???". This offer lists text/plain;charset=utf-8
// and UTF8_STRING instead of text/plain, so mutter serves text/plain from the X11 text/plain
// target (Qt lists it beside text/uri-list); Qt still renders STRING and TEXT when a client asks
// for them by name.
class Utf8TextOffer : public QMimeData {
public:
    QStringList formats() const override {
        QStringList listed = QMimeData::formats();
        if (listed.removeAll(plainText()) > 0) listed << utf8Text() << "UTF8_STRING";
        return listed;
    }
    bool hasFormat(const QString& type) const override {
        return type == plainText() ? QMimeData::formats().contains(type) : formats().contains(type);
    }

protected:
    QVariant retrieveData(const QString& type, QMetaType as) const override {
        return QMimeData::retrieveData(type == utf8Text() || type == "UTF8_STRING" ? plainText() : type, as);
    }

private:
    static QString plainText() { return QStringLiteral("text/plain"); }
    static QString utf8Text() { return QStringLiteral("text/plain;charset=utf-8"); }
};

}  // namespace

void QtPasteboard::clearContents() {
    offer_ = nullptr;
    QGuiApplication::clipboard()->clear(mode_);
}

bool QtPasteboard::writeObjects(const std::vector<PasteboardItem>& items) {
    const auto [urls, texts] = ClipboardBodies::representationsOf(items);
    auto* offer = new Utf8TextOffer;  // the clipboard takes it over
    if (!urls.empty()) {
        offer->setData("text/uri-list", QByteArray::fromStdString(ClipboardBodies::uriList(urls)));
        const QByteArray copied = QByteArray::fromStdString(ClipboardBodies::copiedFiles(urls));
        offer->setData("x-special/gnome-copied-files", copied);
        offer->setData("x-special/mate-copied-files", copied);
    }
    // In every text form control characters are escaped and a byte that is not UTF-8 shows as
    // U+FFFD, while the URLs above keep every byte.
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
