#pragma once

#include "platform/DesktopServices.h"

namespace tavi {

// Trusted when the session is X11 and lets a client record the pointer and inject keys
// (RECORD and XTEST). Linux has no permission prompt to show.
class X11Accessibility : public Accessibility {
public:
    bool isProcessTrusted(bool prompt) override;
};

}  // namespace tavi
