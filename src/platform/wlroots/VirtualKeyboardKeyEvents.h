#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/Events.h"

struct zwp_virtual_keyboard_v1;

namespace tavi {

class WaylandConnection;

// Paste keystrokes through a virtual keyboard of the agent's own (zwp_virtual_keyboard_v1, which
// wlroots compositors offer to their clients). Its keymap holds exactly the keys the agent types:
// the left Ctrl and Shift, V and Insert. While it types, the application reads its keys through
// that keymap, so the three paste shortcuts arrive as themselves whatever layout the user has;
// and the modifiers it sends are its keyboard's alone, so a key the user holds on theirs is
// neither added to the shortcut nor pressed or released by the agent. The keyboard is made on
// first use and kept.
class VirtualKeyboardKeyEvents : public KeyEvents {
public:
    explicit VirtualKeyboardKeyEvents(std::shared_ptr<WaylandConnection> connection);
    ~VirtualKeyboardKeyEvents() override;
    VirtualKeyboardKeyEvents(const VirtualKeyboardKeyEvents&) = delete;
    VirtualKeyboardKeyEvents& operator=(const VirtualKeyboardKeyEvents&) = delete;

    // Null when the compositor offers no virtual keyboards to this client.
    std::unique_ptr<KeyEventSource> createSource() override;

    // The keymap the keyboard is given, in xkb's text format.
    static std::string_view keymap();

private:
    std::shared_ptr<WaylandConnection> connection_;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    std::uint32_t controlMask_ = 0;
    std::uint32_t shiftMask_ = 0;
};

}  // namespace tavi
