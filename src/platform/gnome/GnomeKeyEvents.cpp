#include "platform/gnome/GnomeKeyEvents.h"

#include <QList>

#include "platform/gnome/GnomeShell.h"
#include "platform/linux/PasteShortcuts.h"
#include "platform/x11/X11Keymap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tavi {
namespace {

// X11 key codes are Linux key codes plus 8, in XWayland as in Xorg.
constexpr int xkbKeycodeOffset = 8;
constexpr int maxGroups = 4;

const char* shortcutName(PasteKeys keys) {
    switch (keys) {
        case PasteKeys::ControlV: return "ctrl+v";
        case PasteKeys::ControlShiftV: return "ctrl+shift+v";
        case PasteKeys::ShiftInsert: return "shift+insert";
    }
    return nullptr;
}

// Per group, the Linux code of the lowest key that types `keysym` at its first level there.
QList<uint> keysTyping(_XDisplay* display, KeySym keysym) {
    QList<uint> keys;
    const std::optional<X11Keymap> keymap = display ? X11Keymap::read(display) : std::nullopt;
    if (!keymap) return keys;
    for (int group = 0; group < std::min(keymap->groupCount(), maxGroups); ++group) {
        const int key = keymap->keyTyping(keysym, group);
        keys << uint(key > xkbKeycodeOffset ? key - xkbKeycodeOffset : 0);
    }
    return keys;
}

// The connection selects no events, but every client is told of keyboard map changes, and
// nothing else reads them.
void dropQueuedEvents(_XDisplay* display) {
    XEvent event;
    while (XPending(display) > 0) XNextEvent(display, &event);
}

class GnomeKeyEventSource : public KeyEventSource {
public:
    GnomeKeyEventSource(std::shared_ptr<GnomeShell> shell, _XDisplay* display)
        : shell_(std::move(shell)), display_(display) {}

    std::optional<KeyEvent> createKeyEvent(int virtualKey, bool keyDown) override {
        if (virtualKey != KeyCode::V && virtualKey != KeyCode::Insert) return std::nullopt;
        return KeyEvent{virtualKey, keyDown, 0};
    }

    // Anything but a paste shortcut (a bare "v" among them) would type into the user's document.
    void post(const KeyEvent& event) override {
        if (!event.keyDown) return;
        const auto keys = pasteKeysOf(event.virtualKey, event.flags);
        if (!keys) return;
        const KeySym keysym = *keys == PasteKeys::ShiftInsert ? XK_Insert : XK_v;
        shell_->paste(shortcutName(*keys), keysTyping(display_, keysym));
    }

private:
    std::shared_ptr<GnomeShell> shell_;
    _XDisplay* display_;
};

}  // namespace

GnomeKeyEvents::GnomeKeyEvents(std::shared_ptr<GnomeShell> shell) : shell_(std::move(shell)) {}

GnomeKeyEvents::~GnomeKeyEvents() {
    if (display_) XCloseDisplay(display_);
}

// Without XWayland's keymap the extension types the keys where a US keyboard has them.
std::unique_ptr<KeyEventSource> GnomeKeyEvents::createSource() {
    if (!display_) {
        int major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
        display_ = XkbOpenDisplay(nullptr, nullptr, nullptr, &major, &minor, &reason);
    }
    if (display_) dropQueuedEvents(display_);
    return std::make_unique<GnomeKeyEventSource>(shell_, display_);
}

}  // namespace tavi
