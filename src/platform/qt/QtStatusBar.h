#pragma once

#include "platform/StatusBar.h"

namespace tavi {

class QtStatusBar : public StatusBar {
public:
    std::unique_ptr<StatusItem> createStatusItem() override;
};

}  // namespace tavi
