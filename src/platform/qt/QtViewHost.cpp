/*
 * Bridges a widget and a core view in both directions. Qt's paint, resize, pointer and key events
 * become view calls, while the view reaches the widget through the host pointer set in setView().
 * Widget y runs down and view y runs up, so painting and pointer positions both need the widget's
 * current height. Without a view, the event handlers do nothing.
 */
#include "platform/qt/QtViewHost.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/qt/QtKeyTranslation.h"
#include "platform/qt/QtPainterCanvas.h"
#include "platform/qt/QtScreenCoordinates.h"

namespace tavi {

QtViewHost::QtViewHost(std::shared_ptr<View> view, QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setView(std::move(view));
}

QtViewHost::~QtViewHost() {
    // The view is shared and may outlive this widget, so it must not keep a pointer to it.
    if (view_) view_->setHost(nullptr);
}

void QtViewHost::setView(std::shared_ptr<View> view) {
    if (view_) view_->setHost(nullptr);
    view_ = std::move(view);
    if (!view_) return;
    view_->setHost(this);
    setFocusPolicy(view_->acceptsFirstResponder() ? Qt::StrongFocus : Qt::NoFocus);
    updateGeometry();
    update();
}

QSize QtViewHost::sizeHint() const {
    if (!view_) return {};
    return QSize(qRound(view_->frame().width), qRound(view_->frame().height));
}

void QtViewHost::paintEvent(QPaintEvent*) {
    if (!view_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QtPainterCanvas canvas(painter, height(), palette());
    view_->draw(canvas);
}

void QtViewHost::resizeEvent(QResizeEvent*) {
    if (!view_) return;
    const Rect frame = view_->frame();
    // Only the size follows the widget; the view keeps its origin.
    view_->setFrame({frame.x, frame.y, double(width()), double(height())});
}

Point QtViewHost::toView(QPointF widgetPoint) const { return QtScreenCoordinates::toView(widgetPoint, height()); }

void QtViewHost::mouseMoveEvent(QMouseEvent* event) {
    if (view_) view_->mouseMoved({EventType::MouseMoved, toView(event->position()), -1, {}});
}

void QtViewHost::mousePressEvent(QMouseEvent* event) {
    if (view_ && event->button() == Qt::LeftButton)
        view_->mouseDown({EventType::LeftMouseDown, toView(event->position()), -1, {}});
}

void QtViewHost::leaveEvent(QEvent*) {
    // A leave event carries no position, so the cursor is asked for one.
    if (view_) view_->mouseExited({EventType::MouseExited, toView(mapFromGlobal(QCursor::pos())), -1, {}});
}

// Keys stop here: the view ignores what it does not use, and nothing else should see them.
void QtViewHost::keyPressEvent(QKeyEvent* event) {
    if (view_) view_->keyDown(coreKeyEvent(*event));
}

}  // namespace tavi
