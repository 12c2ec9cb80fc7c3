#pragma once

#include <QWidget>
#include <memory>

#include "platform/View.h"

namespace tavi {

// Shows a core view in a widget: paints it through the painter canvas and hands it pointer and
// key events in its own coordinates (origin bottom left, y up). The view's width follows the
// widget; its height is the widget's height.
class QtViewHost : public QWidget, public ViewHost {
public:
    explicit QtViewHost(std::shared_ptr<View> view, QWidget* parent = nullptr);
    ~QtViewHost() override;

    void setView(std::shared_ptr<View> view);
    View* view() const { return view_.get(); }

    void setNeedsDisplay() override { update(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    Point toView(QPointF widgetPoint) const;

private:
    std::shared_ptr<View> view_;
};

}  // namespace tavi
