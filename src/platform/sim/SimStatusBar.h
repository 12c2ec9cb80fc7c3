#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Menus.h"

namespace tavi {

// A status item whose menu tests can open and choose from, as a user would.
class SimStatusItem : public StatusItem {
public:
    bool hasButton() const override { return button; }
    void setTitle(const std::string& t, const Font& f) override {
        title = t;
        titleFont = f;
    }
    void setToolTip(const std::string& t) override { toolTip = t; }
    void setMenu(std::shared_ptr<Menu> m) override { menu = std::move(m); }

    // Opens the menu (its delegate is told first) and chooses the item reached by `titles`,
    // one title per menu level. False when no such enabled item exists.
    bool choose(const std::vector<std::string>& titles);
    void open();

    bool button = true;
    std::string title;
    Font titleFont;
    std::string toolTip;
    std::shared_ptr<Menu> menu;
};

class SimStatusBar : public StatusBar {
public:
    std::unique_ptr<StatusItem> createStatusItem() override;
    SimStatusItem* item = nullptr;  // the last one made, while it lives
    bool itemsHaveButtons = true;
};

}  // namespace tavi
