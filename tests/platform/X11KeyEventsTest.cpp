/*
 * Checks synthetic keystrokes against a real X server by reading back which keys it holds. One
 * test has xdotool hold Shift, posts a Command+V key-down through a source, and compares the
 * server's key state before, during and after the source's life. The other asks a source for
 * events and posts none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/KeyCode.h"
#include "platform/x11/X11KeyEvents.h"
#include "platform/ExternalCommand.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tavi {
namespace {

using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

// The keymap has one bit per keycode, low bit first: keycode 50 is byte 6, bit 2. X keycodes start
// at 8, and the result comes out in ascending order.
std::vector<int> keysDown(Display* display) {
    char keymap[32] = {};
    XQueryKeymap(display, keymap);
    std::vector<int> down;
    for (int code = 8; code < 256; ++code) {
        if (keymap[code / 8] & (1 << (code % 8))) down.push_back(code);
    }
    return down;
}

class X11KeyEventsTest : public ::testing::Test {
protected:
    void SetUp() override { test::desktopPlatform(); }  // for the event loop that runs xdotool

    DisplayPtr display{XOpenDisplay(nullptr), XCloseDisplay};
    X11KeyEvents keyEvents;
};

TEST_F(X11KeyEventsTest, AKeyDownHoldsExactlyCtrlAndVUntilTheSourceGoes) {
    ASSERT_TRUE(display);
    const int shift = XKeysymToKeycode(display.get(), XK_Shift_L);
    const int control = XKeysymToKeycode(display.get(), XK_Control_L);
    const int v = XKeysymToKeycode(display.get(), XK_v);
    ASSERT_TRUE(test::runCommand("xdotool", {"keydown", "Shift_L"}).finished);
    // A failed ASSERT returns early; the destructor still lifts Shift, which would otherwise stay
    // down on the server for later tests.
    struct ReleaseShift {
        ~ReleaseShift() { test::runCommand("xdotool", {"keyup", "Shift_L"}); }
    } releaseShift;
    ASSERT_EQ(keysDown(display.get()), std::vector<int>{shift});

    {
        auto source = keyEvents.createSource();
        ASSERT_TRUE(source);
        auto down = source->createKeyEvent(KeyCode::V, true);
        ASSERT_TRUE(down);
        down->flags = KeyFlag::Command;
        source->post(*down);

        auto held = keysDown(display.get());
        std::sort(held.begin(), held.end());
        std::vector<int> expected = {control, v};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(held, expected);  // the user's Shift is lifted while the keystroke is down
    }  // dropped before its key-up, as when a keystroke is cut short

    // Destroying the source must both release Control and V and press the user's Shift again.
    EXPECT_EQ(keysDown(display.get()), std::vector<int>{shift});
}

TEST_F(X11KeyEventsTest, AKeyTheCoreDoesNotTypeCannotBeMade) {
    auto source = keyEvents.createSource();
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->createKeyEvent(KeyCode::Escape, true));
    EXPECT_TRUE(source->createKeyEvent(KeyCode::V, false));
}

}  // namespace
}  // namespace tavi
