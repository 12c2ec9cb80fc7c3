#pragma once

#include <QImage>

namespace tavi {

class View;

// Draws a view into an image of its own at a device pixel ratio, through the painter canvas.
// The pixels are kept and reused from frame to frame, so a redraw allocates no image.
class QtViewRenderer {
public:
    explicit QtViewRenderer(qreal devicePixelRatio = 2);

    // The view's bounds, cleared to transparent and drawn afresh.
    const QImage& render(View& view);

private:
    qreal devicePixelRatio_;
    QImage image_;
};

}  // namespace tavi
