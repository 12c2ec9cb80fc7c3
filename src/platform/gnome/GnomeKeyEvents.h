#pragma once

#include <memory>

#include "platform/Events.h"

namespace tavi {

class GnomeShell;

// The paste keystroke, typed by the extension's virtual keyboard: the one key combination the
// extension types. A paste key press sends it whole; the release has nothing left to do.
class GnomeKeyEvents : public KeyEvents {
public:
    explicit GnomeKeyEvents(std::shared_ptr<GnomeShell> shell) : shell_(std::move(shell)) {}
    std::unique_ptr<KeyEventSource> createSource() override;

private:
    std::shared_ptr<GnomeShell> shell_;
};

}  // namespace tavi
