#pragma once

#include <vector>

#include "platform/PasteboardItem.h"

namespace tavi {

// The general, system-wide clipboard.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    virtual void clearContents() = 0;
    // Writes all items in one go; false when the write is refused.
    virtual bool writeObjects(const std::vector<PasteboardItem>& items) = 0;
    // Whether the pasteboard still holds this agent's last accepted write, asked of the system
    // now: false before any write, after a clear or a refused write, and once another client
    // has taken the pasteboard.
    virtual bool ownsContents() = 0;
};

}  // namespace tavi
