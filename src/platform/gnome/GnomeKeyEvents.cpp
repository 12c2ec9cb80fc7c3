#include "platform/gnome/GnomeKeyEvents.h"

#include "platform/gnome/GnomeShell.h"
#include "platform/linux/PasteShortcuts.h"

namespace tavi {
namespace {

// The extension types a whole paste shortcut in one call, so a source hands over the press of
// one of the three it knows, and the release goes with it.
const char* shortcutName(PasteKeys keys) {
    switch (keys) {
        case PasteKeys::ControlV: return "ctrl+v";
        case PasteKeys::ControlShiftV: return "ctrl+shift+v";
        case PasteKeys::ShiftInsert: return "shift+insert";
    }
    return nullptr;
}

class GnomeKeyEventSource : public KeyEventSource {
public:
    explicit GnomeKeyEventSource(std::shared_ptr<GnomeShell> shell) : shell_(std::move(shell)) {}

    std::optional<KeyEvent> createKeyEvent(int virtualKey, bool keyDown) override {
        if (virtualKey != KeyCode::V && virtualKey != KeyCode::Insert) return std::nullopt;
        return KeyEvent{virtualKey, keyDown, 0};
    }

    // Anything but a paste shortcut (a bare "v" among them) would type into the user's document.
    void post(const KeyEvent& event) override {
        if (!event.keyDown) return;
        if (const auto keys = pasteKeysOf(event.virtualKey, event.flags)) shell_->paste(shortcutName(*keys));
    }

private:
    std::shared_ptr<GnomeShell> shell_;
};

}  // namespace

std::unique_ptr<KeyEventSource> GnomeKeyEvents::createSource() { return std::make_unique<GnomeKeyEventSource>(shell_); }

}  // namespace tavi
