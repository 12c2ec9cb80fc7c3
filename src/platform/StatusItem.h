#pragma once

#include <memory>
#include <string>

#include "platform/Font.h"
#include "platform/Menu.h"

namespace tavi {

// The agent's item in the desktop's status area (the tray).
class StatusItem {
public:
    virtual ~StatusItem() = default;
    // Without a button the title and tool tip cannot be shown; the menu still can.
    virtual bool hasButton() const = 0;
    virtual void setTitle(const std::string& title, const Font& font) = 0;
    virtual void setToolTip(const std::string& toolTip) = 0;
    virtual void setMenu(std::shared_ptr<Menu> menu) = 0;
};

}  // namespace tavi
