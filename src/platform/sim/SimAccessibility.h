/*
 * Answers the accessibility trust question from a flag the test sets, counting each check and,
 * separately, those that would have prompted the user.
 */
#pragma once

#include "platform/DesktopServices.h"

namespace tavi {

class SimAccessibility : public Accessibility {
public:
    bool isProcessTrusted(bool prompt) override {
        ++checks;
        if (prompt && !trusted) ++prompts;
        return trusted;
    }
    std::string untrustedReason() const override { return trusted ? std::string() : reason; }
    bool trusted = true;
    std::string reason;
    int checks = 0;
    int prompts = 0;
};

}  // namespace tavi
