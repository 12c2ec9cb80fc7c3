/*
 * Plays the user on a status item's menu, walking down one submenu per title and running the last
 * item's action. Items made by the bar register themselves there and withdraw on destruction.
 */
#include "platform/sim/SimStatusBar.h"

namespace tavi {

void SimStatusItem::open() {
    if (menu && menu->willOpen) menu->willOpen();
}

bool SimStatusItem::choose(const std::vector<std::string>& titles) {
    // willOpen runs before the items are read, so a menu filled on opening can be searched.
    open();
    Menu* current = menu.get();
    for (std::size_t level = 0; current && level < titles.size(); ++level) {
        MenuItem* found = nullptr;
        for (const auto& item : current->items())
            if (!item->isSeparator && item->title == titles[level]) found = item.get();
        if (!found) return false;
        // With two titles, level 0 only opens the submenu and level 1 runs the action.
        if (level + 1 == titles.size()) {
            if (!found->action) return false;
            found->action(*found);
            return true;
        }
        current = found->submenu.get();
        if (current && current->willOpen) current->willOpen();
    }
    return false;
}

namespace {

class TrackedSimStatusItem : public SimStatusItem {
public:
    explicit TrackedSimStatusItem(SimStatusBar& bar) : bar_(bar) { bar_.item = this; }
    ~TrackedSimStatusItem() override {
        // A newer item may have taken the place; its pointer must stay.
        if (bar_.item == this) bar_.item = nullptr;
    }

private:
    SimStatusBar& bar_;
};

}  // namespace

std::unique_ptr<StatusItem> SimStatusBar::createStatusItem() {
    auto made = std::make_unique<TrackedSimStatusItem>(*this);
    made->button = itemsHaveButtons;
    return made;
}

}  // namespace tavi
