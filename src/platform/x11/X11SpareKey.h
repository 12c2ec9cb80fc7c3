#pragma once

#include <QTimer>

#include "platform/x11/X11Keymap.h"

struct _XDisplay;

namespace tavi {

// A key the layout leaves empty, lent to a symbol the layout lacks so that a keystroke can type
// it. Each client fetches the changed map when it reads the change's notification, which may
// come after the keystroke has been sent; were the key given back at once, the client would
// fetch the map without the symbol. So it is given back only after a quiet while, or when the
// owner goes, and only if it still types what it was lent (a new layout may have taken it).
class X11SpareKey {
public:
    explicit X11SpareKey(_XDisplay* display);
    ~X11SpareKey();
    X11SpareKey(const X11SpareKey&) = delete;
    X11SpareKey& operator=(const X11SpareKey&) = delete;

    // The lent key, which now types `keysym` in every group; 0 when no key is free.
    X11Keymap::Keycode lend(X11Keymap::Keysym keysym, const X11Keymap& keymap, const unsigned char* modifierKeys,
                            int modifierKeyCount);
    X11Keymap::Keycode lentKey() const { return key_; }
    void giveBack();

private:
    _XDisplay* display_;
    X11Keymap::Keycode key_ = 0;
    X11Keymap::Keysym keysym_ = 0;
    QTimer quiet_;
};

}  // namespace tavi
