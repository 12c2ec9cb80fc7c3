#pragma once

#include <xkbcommon/xkbcommon.h>

#include <QKeyEvent>
#include <memory>

namespace tavi {

// A key press of the compositor's keyboard (an evdev code in the keymap's current state) as the
// QKeyEvent Qt's xcb platform makes of the same press: Qt's key, its modifiers and its text.
std::unique_ptr<QKeyEvent> qtKeyPress(xkb_state* state, std::uint32_t evdevCode);

// Qt's key for a keysym: Qt's own codes for the keys a dial or a menu meets, else the upper case
// of the character the key types; Qt::Key_unknown for the rest.
int qtKeyFor(xkb_keysym_t keysym);

}  // namespace tavi
