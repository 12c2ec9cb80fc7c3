#pragma once

#include <QPointF>
#include <QRectF>

#include "platform/Geometry.h"

namespace tavi {

// Qt's coordinates have their origin at the top left and y down; the core's at the bottom left
// and y up (both in points; Qt's logical pixels are points). Every flip in the desktop backend
// is one of these: a global point against the virtual desktop's bottom edge, a point inside a
// view against the view's height.
namespace QtScreenCoordinates {
Point toCore(QPointF qtGlobal);
QPointF toQt(Point core);
// A core rectangle (bottom-left origin) as a Qt rectangle (top-left origin).
QRectF toQt(const Rect& core);
// A point of a widget `height` high as the view in it sees it, and the view's points and
// rectangles as the widget (or its painter) sees them.
Point toView(QPointF widgetPoint, double height);
QPointF fromView(Point viewPoint, double height);
QRectF fromView(const Rect& viewRect, double height);
// The device pixel ratio that turns X11 root pixels into Qt's logical pixels.
double pixelRatio();
}  // namespace QtScreenCoordinates

}  // namespace tavi
