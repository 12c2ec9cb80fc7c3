/*
 * Answers questions about one snapshot of the keyboard map: which key types a symbol in a group,
 * whether a key types nothing else, and which key is free. The snapshot is fetched once by read,
 * and the queries work on it without asking the server again. Lookups by keyboard group first turn
 * it into one of the key's own groups, since a key can have fewer than the keyboard.
 */
#include "platform/x11/X11Keymap.h"

#include <algorithm>

#include <X11/XKBlib.h>
#include <X11/Xutil.h>

namespace tavi {
namespace {

// Whether each of `key`'s symbols, in every group and level, is NoSymbol or one `accept` allows.
template <typename Accept> bool symbolsAllMatch(XkbDescPtr map, int key, Accept accept) {
    for (int group = 0; group < XkbKeyNumGroups(map, key); ++group) {
        for (int level = 0; level < XkbKeyGroupWidth(map, key, group); ++level) {
            const KeySym sym = XkbKeySymEntry(map, key, level, group);
            if (sym != NoSymbol && !accept(sym)) return false;
        }
    }
    return true;
}

}  // namespace

std::optional<X11Keymap> X11Keymap::read(_XDisplay* display) {
    XkbDescPtr map = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!map) return std::nullopt;
    if (!map->map) {
        XkbFreeKeyboard(map, 0, True);
        return std::nullopt;
    }
    return X11Keymap(map);
}

// Copies share the one map, which is freed with the last of them.
X11Keymap::X11Keymap(_XkbDesc* map) : map_(map, [](XkbDescPtr m) { XkbFreeKeyboard(m, 0, True); }) {}

int X11Keymap::groupCount() const {
    int groups = 0;
    for (int key = map_->min_key_code; key <= map_->max_key_code; ++key)
        groups = std::max(groups, int(XkbKeyNumGroups(map_.get(), key)));
    return groups;
}

// A key with fewer groups than the keyboard maps the others onto its own, as its group
// information says: wrapped (the default), clamped, or redirected to one group.
int X11Keymap::groupOfKey(Keycode key, int group) const {
    const int groups = XkbKeyNumGroups(map_.get(), key);
    if (groups == 0) return -1;
    if (group < groups) return group;
    const unsigned char info = XkbKeyGroupInfo(map_.get(), key);
    // For a key with 2 groups and keyboard group 2, wrapping gives 0 and clamping gives 1.
    switch (XkbOutOfRangeGroupAction(info)) {
        case XkbClampIntoRange: return groups - 1;
        case XkbRedirectIntoRange: return XkbOutOfRangeGroupNumber(info) < groups ? XkbOutOfRangeGroupNumber(info) : 0;
        default: return group % groups;
    }
}

X11Keymap::Keysym X11Keymap::firstLevel(Keycode key, int keyGroup) const {
    if (keyGroup < 0 || XkbKeyGroupWidth(map_.get(), key, keyGroup) == 0) return NoSymbol;
    return XkbKeySymEntry(map_.get(), key, 0, keyGroup);
}

X11Keymap::Keycode X11Keymap::keyTyping(Keysym keysym, int group, Keycode skip) const {
    // The counter is an int since max_key_code can be 255, which an unsigned char could not pass.
    // Keycodes start at 8, so the default skip of 0 excludes nothing.
    for (int key = map_->min_key_code; key <= map_->max_key_code; ++key) {
        if (key != skip && firstLevel(key, groupOfKey(key, group)) == keysym) return Keycode(key);
    }
    return 0;
}

bool X11Keymap::typesOnly(Keycode key, Keysym keysym) const {
    // A key without groups has to be refused here, as symbolsAllMatch finds nothing to object to
    // in it.
    if (key < map_->min_key_code || key > map_->max_key_code || XkbKeyNumGroups(map_.get(), key) == 0) return false;
    // A letter's key types its capital at the second level.
    KeySym lower = NoSymbol, upper = NoSymbol;
    // For v this gives v and V; a symbol without case, such as Insert, comes back as both.
    XConvertCase(keysym, &lower, &upper);
    return firstLevel(key, 0) == keysym &&
           symbolsAllMatch(map_.get(), key, [&](KeySym sym) { return sym == lower || sym == upper; });
}

X11Keymap::Keycode X11Keymap::unusedKey(const unsigned char* modifierKeys, int modifierKeyCount) const {
    const unsigned char* modifiersEnd = modifierKeys + modifierKeyCount;
    for (int key = map_->max_key_code; key >= map_->min_key_code; --key) {
        // A modifier's key can carry no symbol and still be bound, so the test for symbols alone
        // would not rule it out.
        if (std::find(modifierKeys, modifiersEnd, key) != modifiersEnd) continue;
        if (symbolsAllMatch(map_.get(), key, [](KeySym) { return false; })) return Keycode(key);
    }
    return 0;
}

}  // namespace tavi
