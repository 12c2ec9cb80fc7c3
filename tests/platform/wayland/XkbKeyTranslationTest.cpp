// Keys of a US keymap as the layer-shell panel hands them to Qt: the key, the text and the
// modifiers Qt's xcb platform gives the same presses.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/wayland/XkbKeyTranslation.h"

namespace tavi {
namespace {

// One key press and the event expected from it. evdevCode is the plain Linux code, without the 8
// that XKB key codes add.
struct KeyCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::uint32_t evdevCode;
    bool numLock;
    bool shift;
    int qtKey;
    const char* text;
    Qt::KeyboardModifiers modifiers;
};

class XkbKeyTranslationTest : public ::testing::TestWithParam<KeyCase> {
protected:
    void SetUp() override {
        context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
        keymap_ = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        // Stops before a state is made from a null keymap. TearDown still runs after this failure,
        // and the unref functions accept null.
        ASSERT_NE(keymap_, nullptr) << "no xkeyboard-config data";
        state_ = xkb_state_new(keymap_);
    }
    void TearDown() override {
        xkb_state_unref(state_);
        xkb_keymap_unref(keymap_);
        xkb_context_unref(context_);
    }
    // Turns the modifier's index in this keymap into its bit: index 4 gives 1 << 4 = 16. The name
    // must be one the keymap knows, or there is no index to shift by.
    xkb_mod_mask_t mask(const char* modifier) const {
        return xkb_mod_mask_t(1) << xkb_keymap_mod_get_index(keymap_, modifier);
    }

    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
};

TEST_P(XkbKeyTranslationTest, GivesQtsKeyTextAndModifiers) {
    const KeyCase& c = GetParam();
    const xkb_mod_mask_t locked = c.numLock ? mask(XKB_MOD_NAME_NUM) : 0;
    const xkb_mod_mask_t depressed = c.shift ? mask(XKB_MOD_NAME_SHIFT) : 0;
    // Sets the whole modifier state at once, without key events: Shift as held down, Num Lock as
    // locked, nothing latched, first layout.
    xkb_state_update_mask(state_, depressed, 0, locked, 0, 0, 0);
    const std::unique_ptr<QKeyEvent> press = qtKeyPress(state_, c.evdevCode);
    EXPECT_EQ(press->type(), QEvent::KeyPress);
    EXPECT_EQ(press->key(), c.qtKey);
    EXPECT_EQ(press->text().toStdString(), c.text);
    EXPECT_EQ(press->modifiers(), c.modifiers);
}

// KEY_KP7 appears twice because Num Lock changes both key and text: Key_7 with "7" when locked,
// Key_Home with no text when not. KeypadModifier is expected either way, and Num Lock adds no
// modifier of its own. Letters report the same Qt key whatever their case, so "v" comes with
// Key_V.
INSTANTIATE_TEST_SUITE_P(
    UsKeys, XkbKeyTranslationTest,
    ::testing::Values(KeyCase{"Digit2", KEY_2, false, false, Qt::Key_2, "2", Qt::NoModifier},
                      KeyCase{"Escape", KEY_ESC, false, false, Qt::Key_Escape, "\x1b", Qt::NoModifier},
                      KeyCase{"ShiftedDigit", KEY_2, false, true, Qt::Key_At, "@", Qt::ShiftModifier},
                      KeyCase{"Letter", KEY_V, false, false, Qt::Key_V, "v", Qt::NoModifier},
                      KeyCase{"KeypadDigitWithNumLock", KEY_KP7, true, false, Qt::Key_7, "7", Qt::KeypadModifier},
                      KeyCase{"KeypadDigitWithoutNumLock", KEY_KP7, false, false, Qt::Key_Home, "", Qt::KeypadModifier},
                      KeyCase{"KeypadOperator", KEY_KPPLUS, false, false, Qt::Key_Plus, "+", Qt::KeypadModifier},
                      KeyCase{"Return", KEY_ENTER, false, false, Qt::Key_Return, "\r", Qt::NoModifier}),
    [](const ::testing::TestParamInfo<KeyCase>& keyCase) { return std::string(keyCase.param.name); });

// The key each paste shortcut's symbol is typed with, in keymaps compiled from the user's
// layout names as the compositor compiles them.
struct LayoutCase {
    const char* layouts;
    const char* variants;
    const char* options;
    xkb_layout_index_t inForce;
    xkb_keysym_t keysym;
    std::optional<std::uint32_t> evdevCode;
};

TEST(XkbKeyTyping, FindsTheKeyInTheLayoutInForceElseInAnotherElseNone) {
    const LayoutCase cases[] = {
        {"us", "", "", 0, XKB_KEY_v, KEY_V},
        {"us", "", "", 0, XKB_KEY_Insert, KEY_INSERT},
        {"us", "", "", 0, XKB_KEY_Control_L, KEY_LEFTCTRL},
        {"us", "", "", 0, XKB_KEY_Shift_L, KEY_LEFTSHIFT},
        {"us", "dvorak", "", 0, XKB_KEY_v, KEY_DOT},
        {"us", "dvorak", "", 0, XKB_KEY_k, KEY_V},
        {"de", "", "", 0, XKB_KEY_v, KEY_V},
        {"de", "", "", 0, XKB_KEY_z, KEY_Y},
        {"fr", "", "", 0, XKB_KEY_v, KEY_V},
        {"ru", "", "", 0, XKB_KEY_v, std::nullopt},
        {"ru", "", "", 0, XKB_KEY_Insert, KEY_INSERT},
        {"th,us", ",", "", 0, XKB_KEY_v, KEY_V},
        {"th,us", ",", "", 1, XKB_KEY_v, KEY_V},
        // The key of the layout that has it, not the V key's place.
        {"th,us", ",dvorak", "", 0, XKB_KEY_v, KEY_DOT},
        // The layout in force comes first.
        {"us,us", "dvorak,", "", 1, XKB_KEY_v, KEY_V},
        {"us,us", "dvorak,", "", 0, XKB_KEY_v, KEY_DOT},
        // A layout the keymap does not have is its first.
        {"us", "dvorak", "", 3, XKB_KEY_v, KEY_DOT},
        // Control on the Caps Lock key, and Caps Lock on Control's.
        {"us", "", "ctrl:swapcaps", 0, XKB_KEY_Control_L, KEY_CAPSLOCK},
    };
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    ASSERT_NE(context, nullptr);
    for (const LayoutCase& c : cases) {
        const xkb_rule_names names = {"evdev", "pc105", c.layouts, c.variants, c.options};
        xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        ASSERT_NE(keymap, nullptr) << c.layouts << ": no xkeyboard-config data";
        char name[64] = {};
        xkb_keysym_get_name(c.keysym, name, sizeof name);
        EXPECT_EQ(evdevKeyTyping(keymap, c.inForce, c.keysym), c.evdevCode)
            << c.layouts << "(" << c.variants << ") " << c.options << " in layout " << c.inForce << ": " << name;
        xkb_keymap_unref(keymap);
    }
    EXPECT_EQ(evdevKeyTyping(nullptr, 0, XKB_KEY_v), std::nullopt);
    xkb_context_unref(context);
}

}  // namespace
}  // namespace tavi
