#pragma once

#include <QImage>
#include <memory>

#include "platform/Drawing.h"

namespace tavi {

// An image of the desktop backend: Qt pixels, immutable once made (safe to share across threads).
class QtImageData : public ImageData {
public:
    explicit QtImageData(QImage pixels) : image(std::move(pixels)) {}
    Size pixelSize() const override {
        return {static_cast<double>(image.width()), static_cast<double>(image.height())};
    }

    static Image make(QImage image) {
        if (image.isNull()) return {};
        return Image(std::make_shared<QtImageData>(std::move(image)));
    }

    const QImage image;
};

}  // namespace tavi
