#include "platform/qt/QtPanelWindow.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "platform/qt/QtScreenCoordinates.h"
#include "platform/x11/X11Windows.h"

namespace tavi {
namespace {

// The dial's settled face with its border: the brief opening overshoot is clipped rather than
// leaving a black rim round the face for as long as the dial is open.
constexpr double faceSide = 292;
constexpr double faceCornerRadius = 31;

Qt::WindowFlags flagsFor(const PanelOptions& options) {
    Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    // A pop-up grabs the keyboard; a window that may not become key must not take keys at all.
    flags |= options.canBecomeKey ? Qt::Popup : (Qt::Tool | Qt::WindowDoesNotAcceptFocus);
    if (options.floating) flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

}  // namespace

QtPanelWindow::QtPanelWindow(Rect contentRect, const PanelOptions& options) : QtViewHost(nullptr) {
    setWindowFlags(flagsFor(options));
    setAttribute(Qt::WA_TranslucentBackground, options.clearBackground || !options.opaque);
    setAttribute(Qt::WA_ShowWithoutActivating, !options.canBecomeKey);
    setGeometry(QtScreenCoordinates::toQt(contentRect).toRect());
    if (!options.opaque) shapeToFaceWithoutCompositor();
}

// Without a compositing manager a translucent window shows black where it is clear: keep only
// the face.
void QtPanelWindow::shapeToFaceWithoutCompositor() {
    auto windows = X11Windows::forApplication();
    if (!windows || windows->compositorRunning()) return;
    QPainterPath face;
    face.addRoundedRect(QRectF((width() - faceSide) / 2, (height() - faceSide) / 2, faceSide, faceSide),
                        faceCornerRadius, faceCornerRadius);
    setMask(QRegion(face.toFillPolygon().toPolygon()));
}

void QtPanelWindow::orderFront() {
    orderedOut_ = false;
    show();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void QtPanelWindow::orderOut() {
    orderedOut_ = true;
    hide();
}

// Drawn into the renderer's image and copied in whole, transparent corners included.
void QtPanelWindow::paintEvent(QPaintEvent*) {
    View* content = view();
    if (!content) return;
    if (!renderer_ || renderer_->devicePixelRatio() != devicePixelRatioF()) renderer_.emplace(devicePixelRatioF());
    const QImage& frame = renderer_->render(*content);
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), frame);
}

void QtPanelWindow::closeEvent(QCloseEvent* event) {
    if (!orderedOut_) event->ignore();
}

void QtPanelWindow::leaveEvent(QEvent* event) {
    if (!orderedOut_) QtViewHost::leaveEvent(event);
}

void QtPanelWindow::hideEvent(QHideEvent*) {
    if (orderedOut_ || !view()) return;
    view()->mouseExited({EventType::MouseExited, toView(mapFromGlobal(QCursor::pos())), -1, {}});
}

}  // namespace tavi
