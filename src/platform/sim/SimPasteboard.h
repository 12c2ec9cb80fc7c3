#pragma once

#include <vector>

#include "platform/DesktopServices.h"
#include "platform/MainQueue.h"

namespace tavi {

// A pasteboard that keeps its history: every clear and write with its virtual time.
class SimPasteboard : public Pasteboard {
public:
    explicit SimPasteboard(MainQueue& clock) : clock_(clock) {}

    struct Write {
        TimePoint time;
        std::vector<PasteboardItem> items;
    };

    void clearContents() override {
        ++clears;
        contents.clear();
    }
    bool writeObjects(const std::vector<PasteboardItem>& items) override {
        writes.push_back({clock_.now(), items});
        if (refuseWrites) return false;
        contents.insert(contents.end(), items.begin(), items.end());
        return true;
    }

    bool refuseWrites = false;
    int clears = 0;
    std::vector<PasteboardItem> contents;
    std::vector<Write> writes;

private:
    MainQueue& clock_;
};

}  // namespace tavi
