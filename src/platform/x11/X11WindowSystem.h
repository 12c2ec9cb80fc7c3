#pragma once

#include "platform/qt/QtWindowSystem.h"

namespace tavi {

// The panel's window system calls on X11 (and XWayland), through the application's connection.
class X11WindowSystem : public QtWindowSystem {
public:
    bool compositorRunning() override;
    void hearOnlyButtons(WId window) override;
};

}  // namespace tavi
