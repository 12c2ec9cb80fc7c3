#pragma once

#include <vector>

#include "platform/DesktopServices.h"
#include "platform/MainQueue.h"

namespace tavi {

// A pasteboard (the clipboard or the primary selection) that keeps its history: every clear and
// write with its virtual time. A test plays another client with `takenByAnotherClient`.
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
        owned = false;
    }
    bool writeObjects(const std::vector<PasteboardItem>& items) override {
        writes.push_back({clock_.now(), items});
        if (refuseWrites) return false;
        contents.insert(contents.end(), items.begin(), items.end());
        owned = true;
        return true;
    }
    bool ownsContents() override { return owned; }

    void takenByAnotherClient(std::vector<PasteboardItem> items) {
        contents = std::move(items);
        owned = false;
    }

    bool refuseWrites = false;
    bool owned = false;
    int clears = 0;
    std::vector<PasteboardItem> contents;
    std::vector<Write> writes;

private:
    MainQueue& clock_;
};

}  // namespace tavi
