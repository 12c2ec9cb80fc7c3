#include "platform/qt/QtPanelWindow.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "platform/qt/QtScreenCoordinates.h"

namespace tavi {
namespace {

// The dial's settled face with its border: the brief opening overshoot is clipped rather than
// leaving a black rim round the face for as long as the dial is open.
constexpr double faceSide = 292;
constexpr double faceCornerRadius = 31;

Qt::WindowFlags flagsFor(const PanelOptions& options) {
    // Override-redirect, as a pop-up, but not Qt's pop-up: that grabs the pointer too, and then
    // every move on the screen reaches Qt's own connection, whose queue a flood outgrows.
    Qt::WindowFlags flags =
        Qt::Tool | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    // A window that may not become key must not take keys at all.
    if (!options.canBecomeKey) flags |= Qt::WindowDoesNotAcceptFocus;
    if (options.floating) flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

}  // namespace

QtPanelWindow::QtPanelWindow(Rect contentRect, const PanelOptions& options, EventMonitors& pointer,
                             QtWindowSystem& windowSystem)
    : QtViewHost(nullptr), takesKeys_(options.canBecomeKey), pointer_(pointer), windowSystem_(windowSystem) {
    setWindowFlags(flagsFor(options));
    setAttribute(Qt::WA_TranslucentBackground, options.clearBackground || !options.opaque);
    setAttribute(Qt::WA_ShowWithoutActivating, !options.canBecomeKey);
    setGeometry(QtScreenCoordinates::toQt(contentRect).toRect());
    if (!options.opaque) shapeToFaceWithoutCompositor();
}

QtPanelWindow::~QtPanelWindow() { stopFollowingPointer(); }

// Without a compositing manager a translucent window shows black where it is clear: keep only
// the face.
void QtPanelWindow::shapeToFaceWithoutCompositor() {
    if (windowSystem_.compositorRunning()) return;
    QPainterPath face;
    face.addRoundedRect(QRectF((width() - faceSide) / 2, (height() - faceSide) / 2, faceSide, faceSide),
                        faceCornerRadius, faceCornerRadius);
    setMask(QRegion(face.toFillPolygon().toPolygon()));
}

void QtPanelWindow::orderFront() {
    orderedOut_ = false;
    show();
    raise();
    // Keys come through a keyboard grab, so the application in front keeps its focus.
    if (takesKeys_) grabKeyboard();
    setFocus(Qt::ActiveWindowFocusReason);
    followPointer();
}

// Without the monitor (no pointer stream on this display) Qt's own pointer events serve.
void QtPanelWindow::followPointer() {
    if (pointerMonitor_) return;
    pointerMonitor_ =
        pointer_.addGlobalMonitor(EventMask::MouseMoved, [this](const Event& e) { pointerMoved(e.location); });
    if (!pointerMonitor_) return;
    windowSystem_.hearOnlyButtons(winId());
    pointerInside_ = rect().contains(mapFromGlobal(QtScreenCoordinates::toQt(pointer_.mouseLocation())).toPoint());
}

void QtPanelWindow::stopFollowingPointer() {
    if (pointerMonitor_) pointer_.removeMonitor(*pointerMonitor_);
    pointerMonitor_.reset();
}

// As a tracking area reports: moves inside, and one exit on the way out.
void QtPanelWindow::pointerMoved(Point global) {
    const QPointF local = mapFromGlobal(QtScreenCoordinates::toQt(global));
    const bool inside = QRectF(rect()).contains(local);
    const bool exited = pointerInside_ && !inside;
    pointerInside_ = inside;
    if (!view()) return;
    if (inside) view()->mouseMoved({EventType::MouseMoved, toView(local), -1, {}});
    if (exited) view()->mouseExited({EventType::MouseExited, toView(local), -1, {}});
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
    releaseKeyboard();
    stopFollowingPointer();
    if (orderedOut_ || !view()) return;
    view()->mouseExited({EventType::MouseExited, toView(mapFromGlobal(QCursor::pos())), -1, {}});
}

}  // namespace tavi
