#include <gtest/gtest.h>

#include <memory>

#include "platform/qt/QtScreenCoordinates.h"
#include "shake/ShakeDetector.h"
#include "support/DesktopTest.h"

// Xlib's macros (Bool, Status, ...) clash with Qt's headers: include it last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tavi {
namespace {

// Moves the real pointer through XTest on a connection of the test's own, as another client would.
class FakePointer {
public:
    FakePointer() : display_(XOpenDisplay(nullptr)) {}
    ~FakePointer() {
        if (display_) XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }
    void moveTo(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XFlush(display_);
    }

private:
    Display* display_;
};

class PointerMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::desktopPlatform();
        ASSERT_TRUE(pointer.ok()) << "needs an X display (run inside scripts/test-session)";
    }
    FakePointer pointer;
};

TEST_F(PointerMonitorTest, SeesXTestMovesWithRootCoordinatesFlippedToBottomLeft) {
    Point seen{-1, -1};
    int events = 0;
    auto token = platform().eventMonitors().addGlobalMonitor(EventMask::MouseMoved, [&](const Event& e) {
        seen = e.location;
        ++events;
    });
    ASSERT_TRUE(token) << "RECORD extension missing";
    pointer.moveTo(210, 100);  // a move even if an earlier test left the pointer at the target
    pointer.moveTo(200, 100);
    ASSERT_TRUE(test::processEventsUntil([&] { return seen.x == 200; }, 2000)) << seen.x << "," << seen.y << " after " << events;
    const Point expected = QtScreenCoordinates::toCore({200, 100});
    EXPECT_DOUBLE_EQ(seen.y, expected.y);
    EXPECT_EQ(platform().eventMonitors().mouseLocation(), seen);
    platform().eventMonitors().removeMonitor(*token);
    const int before = events;
    pointer.moveTo(300, 100);
    test::processEventsFor(200);
    EXPECT_EQ(events, before) << "a removed monitor hears nothing";
}

TEST_F(PointerMonitorTest, StrokesRightLeftRightFireExactlyOneShakeInSensitive) {
    auto detector = std::make_shared<ShakeDetector>();
    detector->mode = ShakeMode::sensitive;
    int shakes = 0;
    detector->onShake = [&] { ++shakes; };
    detector->start();
    ASSERT_TRUE(detector->monitor);

    pointer.moveTo(400, 300);
    test::processEventsFor(100);
    // Three strokes of 10 steps each, about 5 ms apart: well inside half a second.
    int x = 400;
    for (int stroke : {1, -1, 1}) {
        for (int step = 0; step < 10; ++step) {
            x += stroke * 12;
            pointer.moveTo(x, 300);
            test::processEventsFor(5);
        }
    }
    EXPECT_TRUE(test::processEventsUntil([&] { return shakes > 0; }, 2000));
    test::processEventsFor(300);
    EXPECT_EQ(shakes, 1);
}

TEST_F(PointerMonitorTest, SlowStrokesDoNotShake) {
    auto detector = std::make_shared<ShakeDetector>();
    detector->mode = ShakeMode::sensitive;
    int shakes = 0;
    detector->onShake = [&] { ++shakes; };
    detector->start();
    int x = 400;
    for (int stroke : {1, -1, 1, -1}) {
        for (int step = 0; step < 40; ++step) {
            x += stroke;  // one point per event: below every mode's least step
            pointer.moveTo(x, 300);
            test::processEventsFor(2);
        }
    }
    test::processEventsFor(300);
    EXPECT_EQ(shakes, 0);
}

TEST(AccessibilityTest, TrustedOnAnXDisplayWithRecordAndXTest) {
    test::desktopPlatform();
    EXPECT_TRUE(platform().accessibility().isProcessTrusted(true));
}

}  // namespace
}  // namespace tavi
