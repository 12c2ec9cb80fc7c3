#pragma once

#include <memory>
#include <optional>

struct _XDisplay;
struct _XkbDesc;

namespace tavi {

// The server's keyboard map as it is at this moment, with every group of every key. Read in
// one request (about 30 µs on a local server), so a keystroke reads it afresh rather than
// following the map's change notifications.
class X11Keymap {
public:
    using Keycode = unsigned char;
    using Keysym = unsigned long;

    static std::optional<X11Keymap> read(_XDisplay* display);

    int groupCount() const;
    // The lowest key that types `keysym` without Shift or any other level modifier while
    // `group` is the keyboard's group, or 0; `skip` is left out of the search.
    Keycode keyTyping(Keysym keysym, int group, Keycode skip = 0) const;
    // Whether `key` types `keysym` in every group and nothing else.
    bool typesOnly(Keycode key, Keysym keysym) const;
    // The highest key that types nothing in any group and is no modifier, or 0.
    Keycode unusedKey(const unsigned char* modifierKeys, int modifierKeyCount) const;

private:
    explicit X11Keymap(_XkbDesc* map);
    // Which of `key`'s own groups the keyboard's `group` selects, or -1 for a key without any.
    int groupOfKey(Keycode key, int group) const;
    Keysym firstLevel(Keycode key, int keyGroup) const;

    std::shared_ptr<_XkbDesc> map_;
};

}  // namespace tavi
