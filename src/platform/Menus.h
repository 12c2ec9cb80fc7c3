#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Drawing.h"
#include "platform/Windowing.h"

// The status item in the tray and its menus.

namespace tavi {

class Menu;

enum class ControlState { Off = 0, On = 1 };

// One row of a menu. The core owns the model; a backend renders it, calls `action` when the
// user chooses the item and listens to `changed` for state updates.
class MenuItem {
public:
    explicit MenuItem(std::string itemTitle = {}, std::string itemKey = {})
        : title(std::move(itemTitle)), keyEquivalent(std::move(itemKey)) {}

    static std::shared_ptr<MenuItem> separator() {
        auto item = std::make_shared<MenuItem>();
        item->isSeparator = true;
        return item;
    }

    std::string title;
    std::string keyEquivalent;  // used with the command modifier; empty for none
    std::int64_t tag = 0;
    bool isSeparator = false;
    std::function<void(MenuItem& sender)> action;
    std::shared_ptr<Menu> submenu;
    std::shared_ptr<View> view;  // a drawn row in place of the title

    ControlState state() const { return state_; }
    void setState(ControlState state) {
        state_ = state;
        if (changed) changed();
    }
    // The menu the item was added to.
    Menu* menu() const { return menu_; }

    std::function<void()> changed;

private:
    friend class Menu;
    ControlState state_ = ControlState::Off;
    Menu* menu_ = nullptr;
};

// A menu model: its items in order and the delegate call that precedes every opening.
class Menu {
public:
    void addItem(std::shared_ptr<MenuItem> item) {
        item->menu_ = this;
        items_.push_back(std::move(item));
    }
    const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }

    std::function<void()> willOpen;

private:
    std::vector<std::shared_ptr<MenuItem>> items_;
};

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

class StatusBar {
public:
    virtual ~StatusBar() = default;
    virtual std::unique_ptr<StatusItem> createStatusItem() = 0;
};

}  // namespace tavi
