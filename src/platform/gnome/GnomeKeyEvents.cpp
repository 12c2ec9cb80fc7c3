#include "platform/gnome/GnomeKeyEvents.h"

#include "platform/gnome/GnomeShell.h"

namespace tavi {
namespace {

class GnomeKeyEventSource : public KeyEventSource {
public:
    explicit GnomeKeyEventSource(std::shared_ptr<GnomeShell> shell) : shell_(std::move(shell)) {}

    std::optional<KeyEvent> createKeyEvent(int virtualKey, bool keyDown) override {
        if (virtualKey != KeyCode::V) return std::nullopt;
        return KeyEvent{virtualKey, keyDown, 0};
    }

    // Without its modifier the keystroke would type a plain "v" into the user's document.
    void post(const KeyEvent& event) override {
        if (event.keyDown && event.virtualKey == KeyCode::V && event.flags == KeyFlag::Command) shell_->paste();
    }

private:
    std::shared_ptr<GnomeShell> shell_;
};

}  // namespace

std::unique_ptr<KeyEventSource> GnomeKeyEvents::createSource() { return std::make_unique<GnomeKeyEventSource>(shell_); }

}  // namespace tavi
