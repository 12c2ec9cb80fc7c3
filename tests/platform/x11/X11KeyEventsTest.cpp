#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Events.h"
#include "platform/x11/X11KeyEvents.h"
#include "support/ExternalCommand.h"
#include "support/KeyboardState.h"

#include <X11/keysym.h>

namespace tavi {
namespace {

class X11KeyEventsTest : public ::testing::Test {
protected:
    void SetUp() override { test::desktopPlatform(); }  // for the event loop that runs xdotool

    test::KeyboardState keyboard;
    X11KeyEvents keyEvents;
};

TEST_F(X11KeyEventsTest, AKeyDownHoldsExactlyCtrlAndVUntilTheSourceGoes) {
    ASSERT_TRUE(keyboard.connected());
    const int shift = keyboard.keycodeOf(XK_Shift_L);
    const int control = keyboard.keycodeOf(XK_Control_L);
    const int v = keyboard.keycodeOf(XK_v);
    ASSERT_TRUE(test::runCommand("xdotool", {"keydown", "Shift_L"}).finished);
    struct ReleaseShift {
        ~ReleaseShift() { test::runCommand("xdotool", {"keyup", "Shift_L"}); }
    } releaseShift;
    ASSERT_EQ(keyboard.keysDown(), std::vector<int>{shift});

    {
        auto source = keyEvents.createSource();
        ASSERT_TRUE(source);
        auto down = source->createKeyEvent(KeyCode::V, true);
        ASSERT_TRUE(down);
        down->flags = KeyFlag::Command;
        source->post(*down);

        std::vector<int> expected = {control, v};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keyboard.keysDown(), expected);  // the user's Shift is lifted while the keystroke is down
    }  // dropped before its key-up, as when a keystroke is cut short

    EXPECT_EQ(keyboard.keysDown(), std::vector<int>{shift});
}

// The layout is changed under a source factory that has already typed, as a desktop applies
// the user's layout after the agent started. Thai has no "v"; with "th,us" the Thai group is
// the one in force.
TEST_F(X11KeyEventsTest, TheKeyDownTypesVInTheLayoutInForceAndTheGroupComesBack) {
    ASSERT_TRUE(keyboard.connected());
    struct UsAgain {
        ~UsAgain() { test::runCommand("setxkbmap", {"-layout", "us"}); }
    } usAgain;
    for (const char* layout : {"us", "dvorak", "th,us", "th", "us"}) {
        SCOPED_TRACE(layout);
        ASSERT_EQ(test::runCommand("setxkbmap", {"-layout", layout}).exitCode, 0);
        const auto groups = keyboard.groups();
        {
            auto source = keyEvents.createSource();
            ASSERT_TRUE(source);
            auto down = source->createKeyEvent(KeyCode::V, true);
            ASSERT_TRUE(down);
            down->flags = KeyFlag::Command;
            source->post(*down);

            const std::vector<int> held = keyboard.keysDown();
            ASSERT_EQ(held.size(), 2u);
            const int control = keyboard.keycodeOf(XK_Control_L);
            EXPECT_TRUE(held[0] == control || held[1] == control);
            const int key = held[0] == control ? held[1] : held[0];
            EXPECT_EQ(keyboard.typedBy(key), KeySym(XK_v)) << "key " << key;
        }  // dropped before its key-up, as when a keystroke is cut short
        EXPECT_EQ(keyboard.keysDown(), std::vector<int>{});
        EXPECT_EQ(keyboard.groups(), groups);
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
