#include "platform/qt/QtWindowing.h"

#include "platform/qt/QtPanelWindow.h"

namespace tavi {
namespace {

class QtPanel : public Panel {
public:
    QtPanel(Rect contentRect, const PanelOptions& options, EventMonitors& pointer, QtWindowSystem& windowSystem)
        : contentRect_(contentRect), window_(new QtPanelWindow(contentRect, options, pointer, windowSystem)) {}

    // The panel may be released from inside one of its own view's event handlers: the window
    // goes once the event loop is back.
    ~QtPanel() override {
        window_->orderOut();
        window_->deleteLater();
    }

    Rect frame() const override { return contentRect_; }
    void setContentView(std::shared_ptr<View> view) override { window_->setView(std::move(view)); }
    void makeKeyAndOrderFront() override { window_->orderFront(); }
    void makeFirstResponder(View&) override { window_->setFocus(Qt::OtherFocusReason); }
    void orderOut() override { window_->orderOut(); }

private:
    Rect contentRect_;
    QtPanelWindow* window_;
};

}  // namespace

std::unique_ptr<Panel> QtWindowing::createPanel(Rect contentRect, const PanelOptions& options) {
    return std::make_unique<QtPanel>(contentRect, options, pointer_, windowSystem_);
}

}  // namespace tavi
