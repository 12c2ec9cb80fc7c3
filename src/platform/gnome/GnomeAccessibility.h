#pragma once

#include <memory>

#include "platform/DesktopServices.h"

namespace tavi {

class GnomeShell;

// Trusted when Tavi's extension is installed, enabled and answering. The prompt asks the shell
// to enable the installed extension, or opens the Extensions application where it cannot, and
// checks again. The first check (at launch) only looks: an extension the user turned off is
// not turned back on behind their back; asking again from the menu is the user's own request.
class GnomeAccessibility : public Accessibility {
public:
    explicit GnomeAccessibility(std::shared_ptr<GnomeShell> shell) : shell_(std::move(shell)) {}
    bool isProcessTrusted(bool prompt) override;

private:
    std::shared_ptr<GnomeShell> shell_;
    bool checkedBefore_ = false;
};

}  // namespace tavi
