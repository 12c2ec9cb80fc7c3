#pragma once

#include "platform/DesktopServices.h"

namespace tavi {

// Linux desktops have no haptic trackpad service, so the performer has nothing to drive.
class LinuxHaptics : public Haptics {
public:
    void perform(HapticPattern, HapticTime) override {}
};

}  // namespace tavi
