#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/View.h"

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

}  // namespace tavi
