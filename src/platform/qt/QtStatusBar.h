#pragma once

#include <QPoint>
#include <functional>

#include "platform/Menus.h"

namespace tavi {

// Status items are tray icons (XEmbed, or StatusNotifierItem where a D-Bus tray runs).
// Their menus open at `pointer` where the session gives one: under XWayland, Qt's own idea of
// the pointer stops where it last left an X11 window.
class QtStatusBar : public StatusBar {
public:
    explicit QtStatusBar(std::function<QPoint()> pointer = nullptr) : pointer_(std::move(pointer)) {}
    std::unique_ptr<StatusItem> createStatusItem() override;

private:
    std::function<QPoint()> pointer_;
};

}  // namespace tavi
