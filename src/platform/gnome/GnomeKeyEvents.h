#pragma once

#include <memory>

#include "platform/Events.h"

struct _XDisplay;

namespace tavi {

class GnomeShell;

// The paste keystroke, typed by the extension's virtual keyboard: the one key combination the
// extension types. A paste key press sends it whole; the release has nothing left to do. The
// shell types a key by its code, which the layout in force reads, so the code of the key that
// types V (or Insert) is looked up here in each group of the keymap, as XWayland has it from
// the shell; the extension takes the one of the group in force, or of another group that has
// one (locked for the keystroke).
class GnomeKeyEvents : public KeyEvents {
public:
    explicit GnomeKeyEvents(std::shared_ptr<GnomeShell> shell);
    ~GnomeKeyEvents() override;
    GnomeKeyEvents(const GnomeKeyEvents&) = delete;
    GnomeKeyEvents& operator=(const GnomeKeyEvents&) = delete;

    std::unique_ptr<KeyEventSource> createSource() override;

private:
    std::shared_ptr<GnomeShell> shell_;
    _XDisplay* display_ = nullptr;  // for the keymap; opened on first use
};

}  // namespace tavi
