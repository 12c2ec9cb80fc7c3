#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

#include "platform/Menus.h"

namespace tavi {

class QtMenu;

// The agent's tray icon: the title drawn as the icon, and the menu popped up by the agent
// itself on either click. Trays that render menus themselves (StatusNotifierItem hosts) would
// drop the drawn header, so the menu is never handed to the tray.
class QtTrayStatusItem : public QObject, public StatusItem {
public:
    QtTrayStatusItem();
    ~QtTrayStatusItem() override;

    bool hasButton() const override { return true; }
    void setTitle(const std::string& title, const Font& font) override;
    void setToolTip(const std::string& toolTip) override;
    void setMenu(std::shared_ptr<Menu> menu) override;

private:
    void popUpMenu();

    QSystemTrayIcon tray_;
    std::unique_ptr<QtMenu> menu_;
};

}  // namespace tavi
