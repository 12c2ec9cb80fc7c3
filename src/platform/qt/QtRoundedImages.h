#pragma once

#include <QImage>
#include <QSize>
#include <vector>

#include "platform/Drawing.h"

namespace tavi {

// Images scaled to a pixel size and cut to a rounded rectangle of that size, made once and kept:
// Qt draws an image through a rounded clip several times slower than it draws one already cut.
class QtRoundedImages {
public:
    // The cut image with `devicePixelRatio` set, valid until the next call. Main thread only.
    static const QImage& of(const Image& image, QSize pixels, double radiusX, double radiusY, qreal devicePixelRatio);

private:
    struct Entry {
        Image source;  // held, so its address cannot stand for another image while kept
        QSize pixels;
        double radiusX;
        double radiusY;
        qreal devicePixelRatio;
        QImage cut;
    };
};

}  // namespace tavi
