#pragma once

#include <QPointF>
#include <QRectF>

#include "platform/Geometry.h"

namespace tavi {

// The one place where global coordinates flip between Qt (logical pixels, origin top left) and
// the core (points, origin bottom left of the virtual desktop, y up).
namespace QtScreenCoordinates {
Point toCore(QPointF qtGlobal);
QPointF toQt(Point core);
// A core rectangle (bottom-left origin) as a Qt rectangle (top-left origin).
QRectF toQt(const Rect& core);
// The device pixel ratio that turns X11 root pixels into Qt's logical pixels.
double pixelRatio();
}  // namespace QtScreenCoordinates

}  // namespace tavi
