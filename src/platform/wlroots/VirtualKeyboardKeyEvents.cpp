/*
 * Types paste shortcuts through a Wayland virtual keyboard that has its own fixed keymap. The
 * first successful createSource() compiles that keymap locally to learn its modifier masks, makes
 * the keyboard and sends it the same text in a memory file; later calls reuse the keyboard and the
 * masks. The source it returns turns a key-down event into a full shortcut and keeps the keys held
 * until a key-up, another shortcut or its own destruction. Sources only borrow the keyboard, so
 * they must be destroyed before the object that made them.
 */
#include "platform/wlroots/VirtualKeyboardKeyEvents.h"

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <QDeadlineTimer>
#include <string>
#include <vector>

#include "platform/linux/FileDescriptor.h"
#include "platform/linux/PasteShortcuts.h"
#include "platform/wayland/WaylandConnection.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace tavi {
namespace {

constexpr std::uint32_t released = 0;  // wl_keyboard's key states
constexpr std::uint32_t pressed = 1;

// xkb key codes are Linux's plus 8. Self-contained: nothing is included from the compositor's
// xkb data, so no file there can change what these keys mean.
constexpr std::string_view keymapText = R"(xkb_keymap {
xkb_keycodes "tavi" {
    minimum = 8;
    maximum = 255;
    <LCTL> = 37;
    <LFSH> = 50;
    <AB04> = 55;
    <INS> = 118;
};
xkb_types "tavi" {
    type "ONE_LEVEL" {
        modifiers = none;
        level_name[Level1] = "Any";
    };
    type "ALPHABETIC" {
        modifiers = Shift+Lock;
        map[Shift] = Level2;
        map[Lock] = Level2;
        level_name[Level1] = "Base";
        level_name[Level2] = "Caps";
    };
};
xkb_compatibility "tavi" {
    interpret Any+AnyOf(all) {
        action = SetMods(modifiers=modMapMods,clearLocks);
    };
};
xkb_symbols "tavi" {
    key <LCTL> { type = "ONE_LEVEL", [ Control_L ] };
    key <LFSH> { type = "ONE_LEVEL", [ Shift_L ] };
    key <AB04> { type = "ALPHABETIC", [ v, V ] };
    key <INS> { type = "ONE_LEVEL", [ Insert ] };
    modifier_map Control { <LCTL> };
    modifier_map Shift { <LFSH> };
};
};
)";

// Linux input codes, 8 below the numbers in the keymap: KEY_V is 47 where the keymap has 55. The
// modifiers are listed in the order they go down.
struct Keystroke {
    std::vector<std::uint32_t> modifiers;
    std::uint32_t key = 0;
};

Keystroke keystrokeOf(PasteKeys keys) {
    switch (keys) {
        case PasteKeys::ControlV: return {{KEY_LEFTCTRL}, KEY_V};
        case PasteKeys::ControlShiftV: return {{KEY_LEFTCTRL, KEY_LEFTSHIFT}, KEY_V};
        case PasteKeys::ShiftInsert: return {{KEY_LEFTSHIFT}, KEY_INSERT};
    }
    return {};
}

// The keymap in a sealed memory file the compositor maps; the size counts the final NUL.
FileDescriptor keymapFile() {
    // Sealing has to be allowed at creation, or adding the seals below is refused.
    FileDescriptor file(memfd_create("tavi-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!file.isOpen()) return file;
    const std::string text(keymapText);
    const std::size_t size = text.size() + 1;  // with the string's NUL
    // A write may take only part of the text, so each pass goes on from where the last one
    // stopped.
    for (std::size_t written = 0; written < size;) {
        const ssize_t n = ::write(file.get(), text.c_str() + written, size - written);
        if (n <= 0) return FileDescriptor();
        written += std::size_t(n);
    }
    // Only after the writing, which F_SEAL_WRITE would refuse. F_SEAL_SEAL then keeps the set of
    // seals as it is.
    fcntl(file.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return file;
}

// Milliseconds of a monotonic clock, cut to the protocol's 32 bits: the value wraps to 0 about
// every 49.7 days.
std::uint32_t timeMs() { return std::uint32_t(QDeadlineTimer::current().deadline()); }

// Posts one shortcut at a time with exactly its modifiers, each key with the modifier state that
// follows from it (a virtual keyboard's modifiers are the client's to send). Destroying the
// source releases whatever it still holds.
class VirtualKeyboardKeyEventSource : public KeyEventSource {
public:
    VirtualKeyboardKeyEventSource(std::shared_ptr<WaylandConnection> connection, zwp_virtual_keyboard_v1* keyboard,
                                  std::uint32_t controlMask, std::uint32_t shiftMask)
        : connection_(std::move(connection)), keyboard_(keyboard), controlMask_(controlMask), shiftMask_(shiftMask) {}
    ~VirtualKeyboardKeyEventSource() override { releaseAll(); }
    VirtualKeyboardKeyEventSource(const VirtualKeyboardKeyEventSource&) = delete;
    VirtualKeyboardKeyEventSource& operator=(const VirtualKeyboardKeyEventSource&) = delete;

    // Sends nothing. The flags start at 0 and post() reads the shortcut from them, so the caller
    // has to set the modifiers in between.
    std::optional<KeyEvent> createKeyEvent(int virtualKey, bool keyDown) override {
        if (virtualKey != KeyCode::V && virtualKey != KeyCode::Insert) return std::nullopt;
        return KeyEvent{virtualKey, keyDown, 0};
    }

    void post(const KeyEvent& event) override {
        if (connection_->isLost()) return;
        if (!event.keyDown) return releaseAll();
        // Without its modifiers the keystroke would type into the user's document.
        const auto keys = pasteKeysOf(event.virtualKey, event.flags);
        // An event that is no paste shortcut ends here, before the release below, so a shortcut
        // already held stays down.
        if (!keys) return;
        const Keystroke keystroke = keystrokeOf(*keys);
        // After a key-down without a key-up, the modifiers still held would otherwise mix with the
        // new ones.
        releaseAll();
        for (const std::uint32_t key : keystroke.modifiers) press(key);
        press(keystroke.key);
        connection_->flush();
    }

private:
    std::uint32_t maskOf(std::uint32_t key) const {
        if (key == KEY_LEFTCTRL) return controlMask_;
        if (key == KEY_LEFTSHIFT) return shiftMask_;
        return 0;
    }

    // Sends the key, then the new modifier state if the key is a modifier. With masks of 4 for
    // Control and 1 for Shift, pressing Ctrl, Shift and V takes depressed_ from 0 to 4 to 5, where
    // V leaves it; the release goes back through 4 to 0.
    void send(std::uint32_t key, std::uint32_t state) {
        zwp_virtual_keyboard_v1_key(keyboard_, timeMs(), key, state);
        const std::uint32_t mask = maskOf(key);
        if (!mask) return;
        depressed_ = state == pressed ? depressed_ | mask : depressed_ & ~mask;
        // The zeros are the latched modifiers, the locked modifiers and the layout group, so Caps
        // Lock is never on for this keyboard.
        zwp_virtual_keyboard_v1_modifiers(keyboard_, depressed_, 0, 0, 0);
    }

    void press(std::uint32_t key) {
        send(key, pressed);
        pressed_.push_back(key);
    }

    // The key first, then its modifiers, in the reverse of their order down.
    void releaseAll() {
        if (pressed_.empty() || connection_->isLost()) return;
        for (auto key = pressed_.rbegin(); key != pressed_.rend(); ++key) send(*key, released);
        pressed_.clear();
        connection_->flush();
    }

    std::shared_ptr<WaylandConnection> connection_;
    zwp_virtual_keyboard_v1* keyboard_;
    std::uint32_t controlMask_;
    std::uint32_t shiftMask_;
    std::uint32_t depressed_ = 0;
    std::vector<std::uint32_t> pressed_;  // in press order
};

// The modifier masks of the keymap, as the compositor will compile it.
bool modifierMasks(std::uint32_t& control, std::uint32_t& shift) {
    // Without the default include paths and the environment's names, the result depends on the
    // keymap text alone.
    xkb_context* context =
        xkb_context_new(xkb_context_flags(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    if (!context) return false;
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(context, keymapText.data(), keymapText.size(),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    bool found = false;
    if (keymap) {
        const xkb_mod_index_t controlIndex = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
        const xkb_mod_index_t shiftIndex = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
        // The two masks are written only when both modifiers exist; otherwise the caller's values
        // stay untouched.
        found = controlIndex != XKB_MOD_INVALID && shiftIndex != XKB_MOD_INVALID;
        if (found) {
            control = 1u << controlIndex;
            shift = 1u << shiftIndex;
        }
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return found;
}

}  // namespace

std::string_view VirtualKeyboardKeyEvents::keymap() { return keymapText; }

VirtualKeyboardKeyEvents::VirtualKeyboardKeyEvents(std::shared_ptr<WaylandConnection> connection)
    : connection_(std::move(connection)) {}

VirtualKeyboardKeyEvents::~VirtualKeyboardKeyEvents() {
    if (keyboard_ && !connection_->isLost()) {
        zwp_virtual_keyboard_v1_destroy(keyboard_);
        connection_->flush();
    }
}

std::unique_ptr<KeyEventSource> VirtualKeyboardKeyEvents::createSource() {
    if (connection_->isLost()) return nullptr;
    if (!keyboard_) {
        if (!modifierMasks(controlMask_, shiftMask_)) return nullptr;
        wl_seat* seat = connection_->seat();
        auto* manager =
            connection_->bind<zwp_virtual_keyboard_manager_v1>(zwp_virtual_keyboard_manager_v1_interface, 1);
        if (!manager || !seat) return nullptr;
        const FileDescriptor file = keymapFile();
        if (!file.isOpen()) {
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager));
            return nullptr;
        }
        // keyboard_ is set only after the checks above have passed, so a call that returned null
        // can be tried again in full.
        keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
        // The manager has no destructor request: only the client's object goes.
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager));
        // The protocol wants a keymap before the first key. libwayland duplicates the descriptor
        // when it queues the request, so the file may close when this block ends; the size counts
        // the NUL that keymapFile() wrote.
        zwp_virtual_keyboard_v1_keymap(keyboard_, XKB_KEYMAP_FORMAT_TEXT_V1, file.get(),
                                       std::uint32_t(keymapText.size() + 1));
        connection_->flush();
    }
    return std::make_unique<VirtualKeyboardKeyEventSource>(connection_, keyboard_, controlMask_, shiftMask_);
}

}  // namespace tavi
