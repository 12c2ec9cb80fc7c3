/*
 * Pings the extension first; only a prompted check after the first one goes on to enable it or
 * open the Extensions application.
 */
#include "platform/gnome/GnomeAccessibility.h"

#include "platform/gnome/GnomeShell.h"

namespace tavi {

bool GnomeAccessibility::isProcessTrusted(bool prompt) {
    const bool firstCheck = !checkedBefore_;
    checkedBefore_ = true;
    if (shell_->isAnswering()) return true;
    if (!prompt || firstCheck) return false;
    if (shell_->enableExtension()) return shell_->isAnswering();
    shell_->openExtensionsApplication();
    return false;
}

}  // namespace tavi
