/*
 * Keeps each requested pattern with its timing, in call order, instead of producing any physical
 * feedback.
 */
#pragma once

#include <utility>
#include <vector>

#include "platform/DesktopServices.h"

namespace tavi {

class SimHaptics : public Haptics {
public:
    void perform(HapticPattern pattern, HapticTime time) override { performed.emplace_back(pattern, time); }
    std::vector<std::pair<HapticPattern, HapticTime>> performed;
};

}  // namespace tavi
