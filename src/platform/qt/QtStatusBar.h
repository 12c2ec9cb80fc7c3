#pragma once

#include "platform/Menus.h"
#include "platform/qt/QtTrayLook.h"

namespace tavi {

// Status items are tray icons (XEmbed, or StatusNotifierItem where a D-Bus tray runs).
class QtStatusBar : public StatusBar {
public:
    explicit QtStatusBar(QtTrayLookFactory embeddingTray) : embeddingTray_(std::move(embeddingTray)) {}
    std::unique_ptr<StatusItem> createStatusItem() override;

private:
    QtTrayLookFactory embeddingTray_;
};

}  // namespace tavi
