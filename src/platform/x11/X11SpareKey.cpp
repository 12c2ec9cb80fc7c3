#include "platform/x11/X11SpareKey.h"

#include <X11/Xlib.h>

namespace tavi {
namespace {

// Far longer than a responsive client takes to read the notification, and short enough that
// the map is the layout's own again soon after the last keystroke.
constexpr int quietMs = 2000;

}  // namespace

X11SpareKey::X11SpareKey(_XDisplay* display) : display_(display) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(quietMs);
    QObject::connect(&quiet_, &QTimer::timeout, [this] { giveBack(); });
}

X11SpareKey::~X11SpareKey() { giveBack(); }

X11Keymap::Keycode X11SpareKey::lend(X11Keymap::Keysym keysym, const X11Keymap& keymap,
                                     const unsigned char* modifierKeys, int modifierKeyCount) {
    if (key_ == 0 || keysym_ != keysym || !keymap.typesOnly(key_, keysym)) {
        key_ = keymap.unusedKey(modifierKeys, modifierKeyCount);
        keysym_ = keysym;
        if (key_ == 0) return 0;
        KeySym symbol = keysym;
        XChangeKeyboardMapping(display_, key_, 1, &symbol, 1);
    }
    quiet_.start();
    return key_;
}

void X11SpareKey::giveBack() {
    quiet_.stop();
    if (key_ == 0) return;
    const std::optional<X11Keymap> keymap = X11Keymap::read(display_);
    if (keymap && keymap->typesOnly(key_, keysym_)) {
        KeySym nothing = NoSymbol;
        XChangeKeyboardMapping(display_, key_, 1, &nothing, 1);
        XSync(display_, False);
    }
    key_ = 0;
}

}  // namespace tavi
