/*
 * Converts between upward and downward y: global positions flip about the bottom of the virtual
 * desktop, view positions about the height passed in. The desktop's bottom and pixel ratio sit in
 * one cached record for the main thread. Screen signals only mark it unknown, and the next
 * conversion that needs it reads it again.
 */
#include "platform/qt/QtScreenCoordinates.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/QtMainThread.h"

namespace tavi::QtScreenCoordinates {
namespace {

// The virtual desktop's bottom edge and the pixel ratio, read once and again only when the
// screens change: the pointer stream converts every move, and asking Qt each time showed up.
struct Desktop {
    double bottom = 0;
    double ratio = 1;
    bool known = false;
};

Desktop& desktop() {
    assertMainThread();
    static Desktop cached;
    return cached;
}

void forget() { desktop().known = false; }

void watch(QScreen* screen) {
    QObject::connect(screen, &QScreen::virtualGeometryChanged, forget);
    QObject::connect(screen, &QScreen::geometryChanged, forget);
    QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, forget);
}

const Desktop& currentDesktop() {
    Desktop& d = desktop();
    if (d.known) return d;
    // The static initialiser connects the signals once, on the first conversion, so the
    // application object must exist by then.
    static const bool watching = [] {
        auto* app = static_cast<QGuiApplication*>(QGuiApplication::instance());
        QObject::connect(app, &QGuiApplication::primaryScreenChanged, forget);
        QObject::connect(app, &QGuiApplication::screenAdded, [](QScreen* screen) {
            forget();
            // A screen added later needs its own connections, as the loop below covers only those
            // present now.
            watch(screen);
        });
        QObject::connect(app, &QGuiApplication::screenRemoved, forget);
        for (QScreen* screen : QGuiApplication::screens()) watch(screen);
        return true;
    }();
    (void)watching;
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the defaults, bottom 0 and ratio 1, count as known until a signal arrives.
    d = {};
    if (screen) {
        const QRect geometry = screen->virtualGeometry();
        // Not QRect::bottom(), which is one less: y 0 and height 1080 give 1080 here, not 1079.
        d.bottom = geometry.y() + geometry.height();
        d.ratio = screen->devicePixelRatio();
    }
    d.known = true;
    return d;
}

double desktopBottom() { return currentDesktop().bottom; }

}  // namespace

Point toCore(QPointF qtGlobal) { return {qtGlobal.x(), desktopBottom() - qtGlobal.y()}; }

QPointF toQt(Point core) { return {core.x, desktopBottom() - core.y}; }

// The corner changes from bottom left to top left: with the desktop's bottom at 1080, y 100 and
// height 50 become y 930.
QRectF toQt(const Rect& core) { return {core.x, desktopBottom() - (core.y + core.height), core.width, core.height}; }

Point toView(QPointF widgetPoint, double height) { return {widgetPoint.x(), height - widgetPoint.y()}; }

QPointF fromView(Point viewPoint, double height) { return {viewPoint.x, height - viewPoint.y}; }

QRectF fromView(const Rect& viewRect, double height) {
    return {viewRect.x, height - viewRect.y - viewRect.height, viewRect.width, viewRect.height};
}

double pixelRatio() { return currentDesktop().ratio; }

}  // namespace tavi::QtScreenCoordinates
