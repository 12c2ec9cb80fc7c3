/*
 * Turns a file into an icon image. The MIME type and shortened extension form a cache key; on a
 * miss the icon theme is asked first, and a page is drawn if it has nothing. One mutex covers both
 * the cache and the theme lookup, while the MIME lookup happens before it is taken.
 */
#include "platform/qt/QtFileIcons.h"

#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include "platform/qt/QtImageData.h"

namespace tavi {
namespace {

QImage themeIcon(const QMimeType& type) {
    // The generic icon is the fallback for a missing specific one. With neither, the null image
    // sends iconForFile to the drawn page.
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull()) return {};
    QImage image = icon.pixmap(QSize(QtFileIcons::pixelSize, QtFileIcons::pixelSize)).toImage();
    if (image.isNull()) return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

Image QtFileIcons::iconForFile(const std::filesystem::path& file) {
    const QString name = QFile::decodeName(file.c_str());
    // The content decides the type when the name does not; a FIFO or device is never opened.
    const QMimeType type = mimeDatabase_.mimeTypeForFile(name);
    // Only the part after the last dot counts, cut to four letters to fit the page: "a.tar.gz"
    // gives "GZ", "notes.markdown" gives "MARK".
    const QString extension = QFileInfo(name).suffix().toUpper().left(4);
    // The drawn icon shows the extension, so files of one type with different extensions need
    // separate entries.
    const QString key = type.name() + '\n' + extension;

    // QIcon's theme lookup keeps unguarded process-wide state: one thread at a time here.
    std::lock_guard lock(mutex_);
    if (auto it = icons_.find(key); it != icons_.end()) return it->second;
    QImage image = themeIcon(type);
    if (image.isNull()) image = drawnDocumentIcon(extension);
    return icons_[key] = QtImageData::make(std::move(image));
}

QImage QtFileIcons::drawnDocumentIcon(const QString& extension) {
    QImage image(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // A sheet of paper, its top right corner folded over.
    const QRectF page(pixelSize * 0.18, pixelSize * 0.06, pixelSize * 0.64, pixelSize * 0.88);
    const qreal fold = pixelSize * 0.2;
    QPainterPath sheet;
    sheet.moveTo(page.topLeft());
    sheet.lineTo(page.right() - fold, page.top());
    sheet.lineTo(page.right(), page.top() + fold);
    sheet.lineTo(page.bottomRight());
    sheet.lineTo(page.bottomLeft());
    sheet.closeSubpath();
    painter.setPen(QPen(QColor(140, 146, 156), pixelSize / 64.0));
    painter.setBrush(QColor(250, 250, 252));
    painter.drawPath(sheet);

    QPainterPath corner;
    corner.moveTo(page.right() - fold, page.top());
    corner.lineTo(page.right() - fold, page.top() + fold);
    corner.lineTo(page.right(), page.top() + fold);
    corner.closeSubpath();
    painter.setBrush(QColor(214, 218, 226));
    painter.drawPath(corner);

    if (!extension.isEmpty()) {
        QFont font;
        font.setBold(true);
        font.setPixelSize(pixelSize / 7);
        painter.setFont(font);
        painter.setPen(QColor(90, 96, 108));
        // At 128 pixels the page ends at 120.32, so the label band runs from 79.36 to 104.96.
        const QRectF label(page.left(), page.bottom() - pixelSize * 0.32, page.width(), pixelSize * 0.2);
        painter.drawText(label, Qt::AlignCenter, extension);
    }
    return image;
}

}  // namespace tavi
