#pragma once

#include "platform/Windowing.h"

namespace tavi {

// Panels are override-redirect pop-up windows: above every managed window on every workspace,
// outside the taskbar and the window switcher, with the keyboard grabbed while shown so digits
// and Escape reach them without taking focus from the application in front.
class QtWindowing : public Windowing {
public:
    std::unique_ptr<Panel> createPanel(Rect contentRect, const PanelOptions& options) override;
};

}  // namespace tavi
