#pragma once

#include <optional>

#include "platform/Events.h"
#include "platform/Geometry.h"
#include "platform/Windowing.h"
#include "platform/qt/QtViewHost.h"
#include "platform/qt/QtViewRenderer.h"
#include "platform/qt/QtWindowSystem.h"

namespace tavi {

// The top-level window of a panel. Qt closes a pop-up on an outside click (the view host never
// passes clicks on) or when asked to close; the panel instead stays until ordered out, and if
// something else hides it the view is told the pointer left, so it dismisses itself as on leaving.
//
// While shown, the view follows the pointer through the global pointer monitor, and Qt's own X
// connection hears only the window's clicks: every move over the window (and each crossing of
// its edge) would otherwise queue there as well, and Qt's queue has no bound.
class QtPanelWindow : public QtViewHost {
public:
    QtPanelWindow(Rect contentRect, const PanelOptions& options, EventMonitors& pointer, QtWindowSystem& windowSystem);
    ~QtPanelWindow() override;

    void orderFront();
    void orderOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void shapeToFaceWithoutCompositor();
    void followPointer();
    void stopFollowingPointer();
    void pointerMoved(Point global);

    // Set from ordering out to the next showing: the pointer "leaving" a window that is going
    // away must not start the view's dismissal (with its sound) after the fact.
    bool orderedOut_ = false;
    const bool takesKeys_;
    EventMonitors& pointer_;
    QtWindowSystem& windowSystem_;
    std::optional<MonitorToken> pointerMonitor_;
    bool pointerInside_ = false;
    // The dial redraws 60 times a second; its renderer keeps what does not change between frames.
    std::optional<QtViewRenderer> renderer_;
};

}  // namespace tavi
