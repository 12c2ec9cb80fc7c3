#include "platform/qt/QtScreenCoordinates.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "platform/qt/QtMainThread.h"

namespace tavi::QtScreenCoordinates {
namespace {

// The virtual desktop's bottom edge and the pixel ratio, read once and again only when the
// screens change: the pointer stream converts every move, and asking Qt each time showed up.
struct Desktop {
    double bottom = 0;  // Qt's
    double width = 0;
    double ratio = 1;
    bool known = false;
};

std::function<QRect()>& compositorDesktop() {
    assertMainThread();
    static std::function<QRect()> provider;
    return provider;
}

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
    static const bool watching = [] {
        auto* app = static_cast<QGuiApplication*>(QGuiApplication::instance());
        QObject::connect(app, &QGuiApplication::primaryScreenChanged, forget);
        QObject::connect(app, &QGuiApplication::screenAdded, [](QScreen* screen) {
            forget();
            watch(screen);
        });
        QObject::connect(app, &QGuiApplication::screenRemoved, forget);
        for (QScreen* screen : QGuiApplication::screens()) watch(screen);
        return true;
    }();
    (void)watching;
    QScreen* screen = QGuiApplication::primaryScreen();
    d = {};
    if (screen) {
        const QRect geometry = screen->virtualGeometry();
        d.bottom = geometry.y() + geometry.height();
        d.width = geometry.width();
        d.ratio = screen->devicePixelRatio();
    }
    d.known = true;
    return d;
}

// The compositor's desktop is asked afresh each time (a few outputs at most): its outputs change
// on the agent's own Wayland connection, apart from Qt's screens.
double scaleOf(const Desktop& d) {
    const auto& provider = compositorDesktop();
    if (!provider || d.width <= 0) return 1;
    const QRect logical = provider();
    if (logical.width() <= 0) return 1;
    const double scale = d.width / logical.width();
    // Both are whole pixels: a scale within a pixel's worth of 1 is 1.
    return std::abs(scale - 1) * logical.width() < 1 ? 1 : scale;
}

double desktopBottom() {
    const Desktop& d = currentDesktop();
    return d.bottom / scaleOf(d);
}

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

void setCompositorDesktop(std::function<QRect()> logicalDesktop) { compositorDesktop() = std::move(logicalDesktop); }

double compositorScale() { return scaleOf(currentDesktop()); }

QPointF fromCompositor(QPointF compositorGlobal) { return compositorGlobal * compositorScale(); }

QPointF toCompositor(QPointF qtGlobal) { return qtGlobal / compositorScale(); }

}  // namespace tavi::QtScreenCoordinates
