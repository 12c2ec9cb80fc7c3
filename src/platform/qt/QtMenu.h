#pragma once

#include <QMenu>
#include <memory>

#include "platform/Menus.h"

namespace tavi {

// A core menu shown as a QMenu: titles, key equivalents as Ctrl shortcuts, check marks that
// follow the items' state, submenus, drawn rows as widget actions, and the model's `willOpen`
// before each showing.
class QtMenu : public QMenu {
public:
    explicit QtMenu(std::shared_ptr<Menu> model, QWidget* parent = nullptr);
    ~QtMenu() override;

private:
    void addModelItem(const std::shared_ptr<MenuItem>& item);

    std::shared_ptr<Menu> model_;
};

}  // namespace tavi
