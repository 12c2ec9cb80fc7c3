#pragma once

#include <QPoint>
#include <functional>

#include "platform/Menus.h"
#include "platform/qt/QtTrayLook.h"

namespace tavi {

// Status items are tray icons (XEmbed, or StatusNotifierItem where a D-Bus tray runs).
// Their menus open at `pointer` where the session gives one: under XWayland, Qt's own idea of
// the pointer stops where it last left an X11 window.
class QtStatusBar : public StatusBar {
public:
    QtStatusBar(QtTrayLookFactory embeddingTray, std::function<QPoint()> menuPointer)
        : embeddingTray_(std::move(embeddingTray)), menuPointer_(std::move(menuPointer)) {}
    std::unique_ptr<StatusItem> createStatusItem() override;

private:
    QtTrayLookFactory embeddingTray_;
    std::function<QPoint()> menuPointer_;
};

}  // namespace tavi
