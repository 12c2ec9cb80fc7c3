#include "platform/qt/QtScreenCoordinates.h"

#include <QGuiApplication>
#include <QScreen>

namespace tavi::QtScreenCoordinates {
namespace {

double desktopBottom() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 0;
    const QRect desktop = screen->virtualGeometry();
    return desktop.y() + desktop.height();
}

}  // namespace

Point toCore(QPointF qtGlobal) { return {qtGlobal.x(), desktopBottom() - qtGlobal.y()}; }

QPointF toQt(Point core) { return {core.x, desktopBottom() - core.y}; }

QRectF toQt(const Rect& core) {
    return {core.x, desktopBottom() - (core.y + core.height), core.width, core.height};
}

double pixelRatio() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

}  // namespace tavi::QtScreenCoordinates
