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
    // The same onto `target`, an image of the view's size at this ratio that the caller owns
    // (shared memory another process reads, say); what is kept between frames is kept alike.
    void render(View& view, QImage& target);

    const QtPrefixReusingCanvas& canvas() const { return canvas_; }
    qreal devicePixelRatio() const { return devicePixelRatio_; }

private:
    qreal devicePixelRatio_;
    QImage image_;
    QtPrefixReusingCanvas canvas_;
};

}  // namespace tavi
