#pragma once

#include <memory>

#include "platform/Panel.h"
#include "platform/PanelOptions.h"
#include "platform/Rect.h"

namespace tavi {

class Windowing {
public:
    virtual ~Windowing() = default;
    // A new, hidden panel whose content fills `contentRect` in global screen coordinates.
    virtual std::unique_ptr<Panel> createPanel(Rect contentRect, const PanelOptions& options) = 0;
};

}  // namespace tavi
