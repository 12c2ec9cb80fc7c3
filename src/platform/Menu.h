#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/MenuItem.h"

namespace tavi {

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

}  // namespace tavi
