#pragma once

#include <QObject>
#include <QPoint>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

#include "platform/Menus.h"

namespace tavi {

class QtMenu;

// The agent's tray icon: the title drawn as the icon, and the menu popped up by the agent
// itself on either click. Trays that render menus themselves (StatusNotifierItem hosts) would
// drop the drawn header, so the menu is never handed to the tray. The menu opens at `pointer`
// (Qt's idea of the pointer when none is given).
class QtTrayStatusItem : public QObject, public StatusItem {
public:
    explicit QtTrayStatusItem(std::function<QPoint()> pointer = nullptr);
    ~QtTrayStatusItem() override;

    bool hasButton() const override { return true; }
    void setTitle(const std::string& title, const Font& font) override;
    void setToolTip(const std::string& toolTip) override;
    void setMenu(std::shared_ptr<Menu> menu) override;

private:
    void popUpMenu();

    std::function<QPoint()> pointer_;
    QSystemTrayIcon tray_;
    std::unique_ptr<QtMenu> menu_;
};

}  // namespace tavi
