#pragma once

#include <xkbcommon/xkbcommon.h>

#include <QKeyEvent>
#include <cstdint>
#include <memory>
#include <optional>

namespace tavi {

// The keymap a wl_keyboard's keymap event hands over (the descriptor is closed either way); null
// when it is not xkb text or does not compile. The caller owns the keymap.
xkb_keymap* keymapFromCompositor(xkb_context* context, std::uint32_t format, int fd, std::uint32_t size);

// A key press of the compositor's keyboard (an evdev code in the keymap's current state) as the
// QKeyEvent Qt's xcb platform makes of the same press: Qt's key, its modifiers and its text.
std::unique_ptr<QKeyEvent> qtKeyPress(xkb_state* state, std::uint32_t evdevCode);

// Qt's key for a keysym: Qt's own codes for the keys a dial or a menu meets, else the upper case
// of the character the key types; Qt::Key_unknown for the rest.
int qtKeyFor(xkb_keysym_t keysym);

// The evdev code of the lowest key that types `keysym` at its first level while `layout` is the
// keyboard's layout, else while another is (the first that has it, in the keymap's order);
// nothing when no layout does. A key with fewer layouts maps the others onto its own as its
// group settings say (wrapped, clamped or redirected). The compositor reads the key in the layout
// in force: where that is another, the application sees that layout's symbol on it, and the
// toolkits take a shortcut from the first Latin symbol the key has in any layout, so Ctrl on
// the key is still Ctrl+V.
std::optional<std::uint32_t> evdevKeyTyping(xkb_keymap* keymap, xkb_layout_index_t layout, xkb_keysym_t keysym);

}  // namespace tavi
