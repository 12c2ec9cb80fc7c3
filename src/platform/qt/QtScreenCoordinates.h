#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <functional>

#include "platform/Geometry.h"

namespace tavi {

// Qt's coordinates have their origin at the top left and y down; the core's at the bottom left
// and y up (both in points; Qt's logical pixels are points). Every flip in the desktop backend
// is one of these: a global point against the virtual desktop's bottom edge, a point inside a
// view against the view's height.
//
// Global points are the compositor's logical ones on a Wayland session, which are Qt's own except
// where Qt runs on an XWayland that the compositor leaves unscaled: KWin 6 at an output scale
// above 1 gives X11 clients its device pixels (3840 x 2160 for a 1920 x 1080 output at scale 2).
// There the Qt side's own points (a menu's, an alert's, Qt's idea of the pointer) go through
// fromCompositor and toCompositor.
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

// Where the session's compositor has a logical space of its own (Wayland), the composition root
// hands in its desktop: the bounds of its outputs. Empty (as by default): Qt's space is it.
void setCompositorDesktop(std::function<QRect()> logicalDesktop);
// Qt's points per compositor point: the width of Qt's virtual desktop over the compositor's (2
// on an unscaled XWayland at output scale 2), else 1.
double compositorScale();
QPointF fromCompositor(QPointF compositorGlobal);
QPointF toCompositor(QPointF qtGlobal);
}  // namespace QtScreenCoordinates

}  // namespace tavi
