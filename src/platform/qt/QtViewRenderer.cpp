/*
 * Renders a view through one canvas, into either the kept image or the caller's.
 */
#include "platform/qt/QtViewRenderer.h"

#include <cmath>

#include "platform/Windowing.h"

namespace tavi {

QtViewRenderer::QtViewRenderer(qreal devicePixelRatio) : devicePixelRatio_(devicePixelRatio) {}

const QImage& QtViewRenderer::render(View& view) {
    const Rect bounds = view.bounds();
    // Rounded up so that a fractional edge still gets a pixel: 100.3 wide at ratio 2 is 200.6, so
    // 201.
    const QSize pixels(static_cast<int>(std::ceil(bounds.width * devicePixelRatio_)),
                       static_cast<int>(std::ceil(bounds.height * devicePixelRatio_)));
    if (image_.size() != pixels) {
        image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // A new QImage starts at ratio 1, so the ratio is set again with each allocation.
        image_.setDevicePixelRatio(devicePixelRatio_);
    }
    render(view, image_);
    return image_;
}

void QtViewRenderer::render(View& view, QImage& target) {
    canvas_.drawFrame(target, view.bounds().height, [&view](Canvas& canvas) { view.draw(canvas); });
}

}  // namespace tavi
