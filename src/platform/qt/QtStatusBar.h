#pragma once

#include "platform/Menus.h"

namespace tavi {

// Status items are tray icons (XEmbed, or StatusNotifierItem where a D-Bus tray runs).
class QtStatusBar : public StatusBar {
public:
    std::unique_ptr<StatusItem> createStatusItem() override;
};

}  // namespace tavi
