#pragma once

#include "platform/Pasteboard.h"

namespace tavi {

class QtPasteboard : public Pasteboard {
public:
    void clearContents() override;
    bool writeObjects(const std::vector<PasteboardItem>& items) override;
};

}  // namespace tavi
