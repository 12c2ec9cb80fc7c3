#pragma once

#include "platform/Windowing.h"

namespace tavi {

class QtWindowing : public Windowing {
public:
    std::unique_ptr<Panel> createPanel(Rect contentRect, const PanelOptions& options) override;
};

}  // namespace tavi
