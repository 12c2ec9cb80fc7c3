/*
 * Turns key presses of the compositor's keyboard into Qt key events and, the other way, finds the
 * key that types a given symbol. Outside this code keys are evdev codes; each entry point shifts
 * them to or from the keymap's numbering itself. A press is looked up in the caller's xkb state,
 * which must already hold the current modifiers and layout. The reverse search works on a scratch
 * state of its own and leaves the caller's alone. Nothing is kept between calls.
 */
#include "platform/wayland/XkbKeyTranslation.h"

#include <sys/mman.h>
#include <wayland-client-protocol.h>

#include <QChar>
#include <QString>
#include <algorithm>
#include <utility>

#include "platform/linux/FileDescriptor.h"

namespace tavi {
namespace {

// Wayland's key codes are evdev's; the keymap's are X's, eight above.
constexpr std::uint32_t xkbKeycodeOffset = 8;

// Looked up before the character of a keysym, since Escape, Tab, Return and Delete have control
// characters that qtKeyFor would otherwise turn into Key_unknown.
constexpr std::pair<xkb_keysym_t, int> specialKeys[] = {
    {XKB_KEY_Escape, Qt::Key_Escape},
    {XKB_KEY_Tab, Qt::Key_Tab},
    {XKB_KEY_ISO_Left_Tab, Qt::Key_Backtab},
    {XKB_KEY_BackSpace, Qt::Key_Backspace},
    {XKB_KEY_Return, Qt::Key_Return},
    {XKB_KEY_KP_Enter, Qt::Key_Enter},
    {XKB_KEY_Insert, Qt::Key_Insert},
    {XKB_KEY_KP_Insert, Qt::Key_Insert},
    {XKB_KEY_Delete, Qt::Key_Delete},
    {XKB_KEY_KP_Delete, Qt::Key_Delete},
    {XKB_KEY_Home, Qt::Key_Home},
    {XKB_KEY_KP_Home, Qt::Key_Home},
    {XKB_KEY_End, Qt::Key_End},
    {XKB_KEY_KP_End, Qt::Key_End},
    {XKB_KEY_Left, Qt::Key_Left},
    {XKB_KEY_KP_Left, Qt::Key_Left},
    {XKB_KEY_Up, Qt::Key_Up},
    {XKB_KEY_KP_Up, Qt::Key_Up},
    {XKB_KEY_Right, Qt::Key_Right},
    {XKB_KEY_KP_Right, Qt::Key_Right},
    {XKB_KEY_Down, Qt::Key_Down},
    {XKB_KEY_KP_Down, Qt::Key_Down},
    {XKB_KEY_Page_Up, Qt::Key_PageUp},
    {XKB_KEY_KP_Page_Up, Qt::Key_PageUp},
    {XKB_KEY_Page_Down, Qt::Key_PageDown},
    {XKB_KEY_KP_Page_Down, Qt::Key_PageDown},
    {XKB_KEY_KP_Begin, Qt::Key_Clear},
    {XKB_KEY_Shift_L, Qt::Key_Shift},
    {XKB_KEY_Shift_R, Qt::Key_Shift},
    {XKB_KEY_Control_L, Qt::Key_Control},
    {XKB_KEY_Control_R, Qt::Key_Control},
    {XKB_KEY_Alt_L, Qt::Key_Alt},
    {XKB_KEY_Alt_R, Qt::Key_Alt},
    {XKB_KEY_Super_L, Qt::Key_Meta},
    {XKB_KEY_Super_R, Qt::Key_Meta},
};

Qt::KeyboardModifiers modifiersOf(xkb_state* state) {
    Qt::KeyboardModifiers modifiers;
    auto active = [state](const char* name) {
        // The call gives -1 when the keymap has no modifier of that name, so a plain truth test
        // would report it as held.
        return xkb_state_mod_name_is_active(state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    if (active(XKB_MOD_NAME_SHIFT)) modifiers |= Qt::ShiftModifier;
    if (active(XKB_MOD_NAME_CTRL)) modifiers |= Qt::ControlModifier;
    if (active(XKB_MOD_NAME_ALT)) modifiers |= Qt::AltModifier;
    if (active(XKB_MOD_NAME_LOGO)) modifiers |= Qt::MetaModifier;
    return modifiers;
}

// The range takes in the keypad's navigation keysyms: KP_Home becomes Key_Home like the other Home
// key, and the keypad modifier tells them apart.
bool isKeypad(xkb_keysym_t keysym) { return keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_9; }

}  // namespace

// A key that types a character is that character's upper case, the keypad's digits and operators
// included (they carry the keypad modifier besides).
int qtKeyFor(xkb_keysym_t keysym) {
    for (const auto& [sym, key] : specialKeys)
        if (sym == keysym) return key;
    const char32_t character = xkb_keysym_to_utf32(keysym);
    // A keysym without a character gives 0 and ends here too.
    if (character < 0x20 || character == 0x7f) return Qt::Key_unknown;
    const QString text = QString::fromUcs4(&character, 1).toUpper();
    // v (0x76) becomes V (0x56), which is Qt::Key_V. Where the upper case takes two units, as ß
    // becoming SS, or the character lies beyond 16 bits, the code point itself is the key.
    return text.size() == 1 ? text.front().unicode() : int(character);
}

std::unique_ptr<QKeyEvent> qtKeyPress(xkb_state* state, std::uint32_t evdevCode) {
    const xkb_keycode_t keycode = evdevCode + xkbKeycodeOffset;
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(state, keycode);
    char text[64] = {};
    // Ctrl alters the text but not the keysym: Ctrl with evdev 47 (keycode 55, v on a US layout)
    // gives Key_V with the text 0x16.
    xkb_state_key_get_utf8(state, keycode, text, sizeof text);
    Qt::KeyboardModifiers modifiers = modifiersOf(state);
    if (isKeypad(keysym)) modifiers |= Qt::KeypadModifier;
    return std::make_unique<QKeyEvent>(QEvent::KeyPress, qtKeyFor(keysym), modifiers, keycode, keysym, 0,
                                       QString::fromUtf8(text));
}

namespace {

std::optional<std::uint32_t> keyTypingIn(xkb_keymap* keymap, xkb_layout_index_t layout, xkb_keysym_t keysym) {
    // A state with that layout locked and no modifier: each key at its first level.
    const std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(keymap), xkb_state_unref);
    if (!state) return std::nullopt;
    // The last argument is the locked layout; the zeros before it clear the modifiers and the
    // other layout parts.
    xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, layout);
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
    // Starting no lower than 8 keeps the subtraction below from wrapping around.
    for (xkb_keycode_t key = std::max(xkb_keymap_min_keycode(keymap), xkbKeycodeOffset); key <= last; ++key) {
        const xkb_layout_index_t keyLayout = xkb_state_key_get_layout(state.get(), key);
        if (keyLayout == XKB_LAYOUT_INVALID) continue;
        const xkb_keysym_t* symbols = nullptr;
        // Level 0 is the unshifted one. A key giving several symbols at once does not match.
        if (xkb_keymap_key_get_syms_by_level(keymap, key, keyLayout, 0, &symbols) == 1 && symbols[0] == keysym)
            return key - xkbKeycodeOffset;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> evdevKeyTyping(xkb_keymap* keymap, xkb_layout_index_t layout, xkb_keysym_t keysym) {
    if (!keymap) return std::nullopt;
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts(keymap);
    // A layout the keymap lacks counts as the first.
    if (layout >= layouts) layout = 0;
    // With US and Russian layouts and layout 1 in force, v is not found in the Russian one, so the
    // loop below finds it in layout 0 as evdev 47.
    if (const auto key = keyTypingIn(keymap, layout, keysym)) return key;
    for (xkb_layout_index_t other = 0; other < layouts; ++other) {
        if (other == layout) continue;
        if (const auto key = keyTypingIn(keymap, other, keysym)) return key;
    }
    return std::nullopt;
}

xkb_keymap* keymapFromCompositor(xkb_context* context, std::uint32_t format, int fd, std::uint32_t size) {
    // Taken over before the checks, so that the early returns close it as well.
    const FileDescriptor owned(fd);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0 || !context) return nullptr;
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, owned.get(), 0);
    if (text == MAP_FAILED) return nullptr;
    // The size counts the text's closing zero byte, which is not part of the text; the check for 0
    // above keeps this from wrapping.
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(context, static_cast<const char*>(text), size - 1,
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    return keymap;
}

}  // namespace tavi
