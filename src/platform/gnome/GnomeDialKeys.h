#pragma once

#include <memory>

namespace tavi {

class GnomeShell;

// The dial's keys on GNOME, where its window never gets the keyboard: while the dial is open
// the extension takes the digit keys and Escape from the application in front and hands them to
// the agent, which delivers them to the dial's window as the key presses Qt would have, so the
// local monitors and the dial see them as on X11.
class GnomeDialKeys {
public:
    explicit GnomeDialKeys(std::shared_ptr<GnomeShell> shell);
    ~GnomeDialKeys();

    void capture(bool capture);

private:
    std::shared_ptr<GnomeShell> shell_;
    bool capturing_ = false;
};

}  // namespace tavi
