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

TEST_F(X11KeyEventsTest, AKeyTheCoreDoesNotTypeCannotBeMade) {
    auto source = keyEvents.createSource();
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->createKeyEvent(KeyCode::Escape, true));
    EXPECT_TRUE(source->createKeyEvent(KeyCode::V, false));
}

}  // namespace
}  // namespace tavi
