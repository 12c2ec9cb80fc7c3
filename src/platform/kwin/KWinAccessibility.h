#pragma once

#include <functional>
#include <memory>

#include "platform/DesktopServices.h"

namespace tavi {

class KWinScript;

// Trusted when the KWin script is loaded and reporting and `inputReady` holds (the composition
// root's word that the compositor offers what the paste needs: fake input and data control).
// Each check loads the script again if it is not loaded; there is no prompt to show. The reason
// names the first of these that failed.
class KWinAccessibility : public Accessibility {
public:
    KWinAccessibility(std::shared_ptr<KWinScript> script, std::function<bool()> inputReady)
        : script_(std::move(script)), inputReady_(std::move(inputReady)) {}
    bool isProcessTrusted(bool prompt) override;
    std::string untrustedReason() const override { return reason_; }

private:
    std::shared_ptr<KWinScript> script_;
    std::function<bool()> inputReady_;
    std::string reason_;
};

}  // namespace tavi
