#pragma once

#include "platform/Events.h"
#include "platform/Windowing.h"
#include "platform/qt/QtWindowSystem.h"

namespace tavi {

// Panels are override-redirect windows: above every managed window on every workspace, outside
// the taskbar and the window switcher, with the keyboard grabbed while shown so digits and Escape
// reach them without taking focus from the application in front. Their views follow the pointer
// through `pointer`'s global monitor.
class QtWindowing : public Windowing {
public:
    QtWindowing(EventMonitors& pointer, QtWindowSystem& windowSystem)
        : pointer_(pointer), windowSystem_(windowSystem) {}
    std::unique_ptr<Panel> createPanel(Rect contentRect, const PanelOptions& options) override;

private:
    EventMonitors& pointer_;
    QtWindowSystem& windowSystem_;
};

}  // namespace tavi
