/*
 * Keeps ready-cut rounded copies of images in one static list. A request that matches an entry in
 * image, size, radii and pixel ratio gets that entry; otherwise a new cut is made and appended. A
 * hit does not move its entry, so a full list drops the one made first, however often it is used.
 */
#include "platform/qt/QtRoundedImages.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "platform/qt/QtImageData.h"
#include "platform/qt/QtMainThread.h"

namespace tavi {
namespace {

// Enough for a strip of thumbnails on both source tabs; the oldest goes first.
constexpr std::size_t capacity = 32;

QImage cut(const QImage& source, QSize pixels, double radiusX, double radiusY, qreal devicePixelRatio) {
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the clip leaves the corners unpainted.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF frame(QPointF(0, 0), QSizeF(pixels));
    QPainterPath rounded;
    // The radii come in points: 8 points at a ratio of 2 are 16 pixels.
    rounded.addRoundedRect(frame, radiusX * devicePixelRatio, radiusY * devicePixelRatio);
    painter.setClipPath(rounded);
    painter.drawImage(frame, source);
    painter.end();
    // Set only after painting, since the painter would otherwise measure the pixel-sized frame in
    // points.
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

}  // namespace

const QImage& QtRoundedImages::of(const Image& image, QSize pixels, double radiusX, double radiusY,
                                  qreal devicePixelRatio) {
    assertMainThread();
    static std::vector<Entry> entries;
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
        return e.source == image && e.pixels == pixels && e.radiusX == radiusX && e.radiusY == radiusY &&
               e.devicePixelRatio == devicePixelRatio;
    });
    if (it == entries.end()) {
        if (entries.size() >= capacity) entries.erase(entries.begin());
        const auto* pixelsOf = image.as<QtImageData>();
        // An image without Qt pixels gives a fully transparent cut, which is kept like the others.
        entries.push_back({image, pixels, radiusX, radiusY, devicePixelRatio,
                           cut(pixelsOf ? pixelsOf->image : QImage(), pixels, radiusX, radiusY, devicePixelRatio)});
        it = entries.end() - 1;
    }
    return it->cut;
}

}  // namespace tavi
