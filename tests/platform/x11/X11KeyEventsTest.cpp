#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/Events.h"
#include "platform/x11/X11KeyEvents.h"
#include "support/ExternalCommand.h"
#include "support/KeyboardState.h"

#include <X11/keysym.h>

namespace tavi {
namespace {

// The paste shortcuts of ordinary applications, most terminals, and xterm.
struct Shortcut {
    const char* name;
    int virtualKey;
    std::uint64_t flags;
    KeySym keysym;
    std::vector<KeySym> modifiers;
};
const Shortcut shortcuts[] = {
    {"Ctrl+V", KeyCode::V, KeyFlag::Command, XK_v, {XK_Control_L}},
    {"Ctrl+Shift+V", KeyCode::V, KeyFlag::Command | KeyFlag::Shift, XK_v, {XK_Control_L, XK_Shift_L}},
    {"Shift+Insert", KeyCode::Insert, KeyFlag::Shift, XK_Insert, {XK_Shift_L}},
};

class X11KeyEventsTest : public ::testing::Test {
protected:
    void SetUp() override { test::desktopPlatform(); }  // for the event loop that runs xdotool

    // A source holding the shortcut's key down, as between the two halves of a keystroke.
    std::unique_ptr<KeyEventSource> holdDown(const Shortcut& shortcut) {
        auto source = keyEvents.createSource();
        if (!source) return nullptr;
        auto down = source->createKeyEvent(shortcut.virtualKey, true);
        if (!down) return nullptr;
        down->flags = shortcut.flags;
        source->post(*down);
        return source;
    }

    std::vector<int> keycodesOf(const std::vector<KeySym>& keysyms) const {
        std::vector<int> keys;
        for (const KeySym keysym : keysyms) keys.push_back(keyboard.keycodeOf(keysym));
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    test::KeyboardState keyboard;
    X11KeyEvents keyEvents;
};

TEST_F(X11KeyEventsTest, AKeyDownHoldsExactlyItsModifiersAndKeyUntilTheSourceGoes) {
    ASSERT_TRUE(keyboard.connected());
    const std::vector<int> held = keycodesOf({XK_Shift_L, XK_Alt_L});
    ASSERT_TRUE(test::runCommand("xdotool", {"keydown", "Shift_L", "Alt_L"}).finished);
    struct ReleaseHeld {
        ~ReleaseHeld() { test::runCommand("xdotool", {"keyup", "Shift_L", "Alt_L"}); }
    } releaseHeld;
    ASSERT_EQ(keyboard.keysDown(), held);

    for (const Shortcut& shortcut : shortcuts) {
        SCOPED_TRACE(shortcut.name);
        {
            auto source = holdDown(shortcut);
            ASSERT_TRUE(source);
            std::vector<KeySym> expected = shortcut.modifiers;
            expected.push_back(shortcut.keysym);
            // the user's Shift and Alt are lifted while the keystroke is down
            EXPECT_EQ(keyboard.keysDown(), keycodesOf(expected));
        }  // dropped before its key-up, as when a keystroke is cut short
        EXPECT_EQ(keyboard.keysDown(), held);
    }
}

// The layout is changed under a source factory that has already typed, as a desktop applies
// the user's layout after the agent started. Thai has no "v"; with "th,us" the Thai group is
// the one in force.
TEST_F(X11KeyEventsTest, TheKeyDownTypesItsKeyInTheLayoutInForceAndTheGroupComesBack) {
    ASSERT_TRUE(keyboard.connected());
    struct UsAgain {
        ~UsAgain() { test::runCommand("setxkbmap", {"-layout", "us"}); }
    } usAgain;
    for (const char* layout : {"us", "us(dvorak)", "th,us", "th", "us"}) {
        ASSERT_EQ(test::runCommand("setxkbmap", {"-layout", layout}).exitCode, 0);
        const auto groups = keyboard.groups();
        for (const Shortcut& shortcut : shortcuts) {
            SCOPED_TRACE(std::string(layout) + " " + shortcut.name);
            {
                auto source = holdDown(shortcut);
                ASSERT_TRUE(source);
                const std::vector<int> modifiers = keycodesOf(shortcut.modifiers);
                std::vector<int> others;
                for (const int key : keyboard.keysDown())
                    if (std::find(modifiers.begin(), modifiers.end(), key) == modifiers.end()) others.push_back(key);
                ASSERT_EQ(others.size(), 1u) << "the modifiers and one key are down";
                EXPECT_EQ(keyboard.keysDown().size(), modifiers.size() + 1);
                EXPECT_EQ(keyboard.typedBy(others[0]), shortcut.keysym) << "key " << others[0];
            }  // dropped before its key-up, as when a keystroke is cut short
            EXPECT_EQ(keyboard.keysDown(), std::vector<int>{});
            EXPECT_EQ(keyboard.groups(), groups);
        }
    }
}

TEST_F(X11KeyEventsTest, AKeyTheCoreDoesNotTypeCannotBeMade) {
    auto source = keyEvents.createSource();
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->createKeyEvent(KeyCode::Escape, true));
    EXPECT_TRUE(source->createKeyEvent(KeyCode::V, false));
}

}  // namespace
}  // namespace tavi
