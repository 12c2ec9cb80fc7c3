#pragma once

#include <QImage>

#include "platform/qt/QtPrefixReusingCanvas.h"

namespace tavi {

class View;

// Draws a view into an image of its own at a device pixel ratio. The pixels are kept from frame
// to frame, so a redraw allocates no image, and a frame that opens like the last one reuses
// what that opening drew (see QtPrefixReusingCanvas).
class QtViewRenderer {
public:
    explicit QtViewRenderer(qreal devicePixelRatio = 2);

    // The view's bounds, drawn afresh on a transparent image.
    const QImage& render(View& view);

    const QtPrefixReusingCanvas& canvas() const { return canvas_; }
    qreal devicePixelRatio() const { return devicePixelRatio_; }

private:
    qreal devicePixelRatio_;
    QImage image_;
    QtPrefixReusingCanvas canvas_;
};

}  // namespace tavi
