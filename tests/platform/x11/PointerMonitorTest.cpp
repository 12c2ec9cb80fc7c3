#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <unistd.h>

#include <QMenu>
#include <QMessageBox>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>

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
    void setButton(unsigned int button, bool down) {
        XTestFakeButtonEvent(display_, button, down, CurrentTime);
        XFlush(display_);
    }
    // A window of this other client that takes the clicks, so no window manager acts on them.
    void coverWithWindow(int x, int y, int width, int height) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
        const Window window =
            XCreateWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
        XMapRaised(display_, window);
        XSync(display_, False);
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

    // Three quick strokes, right, left, right, of 60 pixels each from (x, y): one shake in
    // `sensitive`, counted by a detector of its own.
    int shakesOfStrokesFrom(int x, int y) {
        auto detector = std::make_shared<ShakeDetector>();
        detector->mode = ShakeMode::sensitive;
        int shakes = 0;
        detector->onShake = [&] { ++shakes; };
        detector->start();
        EXPECT_TRUE(detector->monitor);
        pointer.moveTo(x, y);
        test::processEventsFor(100);
        for (int stroke : {1, -1, 1}) {
            for (int step = 0; step < 10; ++step) {
                x += stroke * 6;
                pointer.moveTo(x, y);
                test::processEventsFor(5);
            }
        }
        test::processEventsFor(500);
        return shakes;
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
    ASSERT_TRUE(test::processEventsUntil([&] { return seen.x == 200; }, 2000))
        << seen.x << "," << seen.y << " after " << events;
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
            // One point per event at a 125 Hz mouse's pace: below every mode's least step. (Faster
            // events are merged into samples 6 ms or more apart, whose steps are then larger.)
            x += stroke;
            pointer.moveTo(x, 300);
            test::processEventsFor(8);
        }
    }
    test::processEventsFor(300);
    EXPECT_EQ(shakes, 0);
}

// Plain moves and left-button drags count; drags with the middle or right button are another
// gesture. The strokes run over another client's window, which takes the clicks.
TEST_F(PointerMonitorTest, OnlyPlainMovesAndLeftDragsShake) {
    pointer.coverWithWindow(300, 200, 500, 300);
    const struct {
        const char* held;
        unsigned int button;  // 0: none
        int shakes;
    } cases[] = {{"no button", 0, 1}, {"left", 1, 1}, {"middle", 2, 0}, {"right", 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        pointer.moveTo(400, 350);
        if (c.button) pointer.setButton(c.button, true);
        const int shakes = shakesOfStrokesFrom(400, 350);
        if (c.button) pointer.setButton(c.button, false);
        EXPECT_EQ(shakes, c.shakes);
    }
}

// Moves delivered to this process are its own, not the rest of the desktop's: over a window of
// ours, or anywhere while our menu holds the pointer. Once they are gone, strokes count again.
TEST_F(PointerMonitorTest, MovesOverOurOwnWindowsOrWhileOurMenuIsOpenDoNotShake) {
    QMessageBox box(QMessageBox::Information, "Tavi", "A box wide enough to shake over, as an alert is");
    box.setModal(false);
    box.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return box.isVisible(); }, 2000));
    test::processEventsFor(300);  // placed by the window manager
    const QRect over = box.geometry();
    ASSERT_GT(over.width(), 100);
    EXPECT_EQ(shakesOfStrokesFrom(over.center().x() - 30, over.center().y()), 0) << "over the box";
    box.hide();
    test::processEventsFor(200);
    EXPECT_EQ(shakesOfStrokesFrom(over.center().x() - 30, over.center().y()), 1) << "where the box was";

    QMenu menu;
    for (const char* title : {"One item of the menu", "Another", "A third"}) menu.addAction(title);
    menu.popup(QPoint(300, 200));
    ASSERT_TRUE(test::processEventsUntil([&] { return menu.isVisible(); }, 2000));
    test::processEventsFor(300);
    const QRect item = menu.geometry();
    ASSERT_GT(item.width(), 80);
    EXPECT_EQ(shakesOfStrokesFrom(item.left() + 10, item.center().y()), 0) << "over the menu";
    EXPECT_EQ(shakesOfStrokesFrom(item.left(), item.bottom() + 150), 0)
        << "beside the open menu, which holds the pointer";
    menu.close();
    test::processEventsFor(200);
    EXPECT_EQ(shakesOfStrokesFrom(item.left(), item.bottom() + 150), 1) << "after the menu closed";
}

// Bytes waiting unread in each socket of this process, by descriptor.
std::map<int, int> unreadBytesBySocket() {
    std::map<int, int> unread;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ignored)) {
        const int fd = std::stoi(entry.path().filename().string());
        std::error_code error;
        if (!std::filesystem::read_symlink(entry.path(), error).string().starts_with("socket:")) continue;
        int bytes = 0;
        if (ioctl(fd, FIONREAD, &bytes) == 0) unread[fd] = bytes;
    }
    return unread;
}

// A main thread that waits on something else (a round trip of Qt's, a slow handler) while a
// flood goes on must find none of the stream's connections filled: a server that cannot write to
// a client may spin at it, and then never answer the round trip.
TEST_F(PointerMonitorTest, NoConnectionOfOursFillsWhileTheMainThreadWaits) {
    int events = 0;
    auto token = platform().eventMonitors().addGlobalMonitor(EventMask::MouseMoved, [&](const Event&) { ++events; });
    ASSERT_TRUE(token) << "RECORD extension missing";
    test::processEventsFor(100);

    Display* flooder = XOpenDisplay(nullptr);
    ASSERT_TRUE(flooder);
    std::atomic<bool> stop = false;
    std::thread flood([&] {
        for (int i = 0; !stop; ++i) {
            XTestFakeMotionEvent(flooder, -1, 300 + i % 200, 300 + (i / 200) % 100, CurrentTime);
            XFlush(flooder);
        }
        XSync(flooder, False);
    });
    // The main thread does nothing for 1.5 s; the sockets are looked at while it still waits. One
    // that is read may hold a few kB at a look, when its reader has just been set aside; one that
    // nobody reads holds what the server could write (some 20 kB of these small writes) at every
    // look.
    std::map<int, int> least;
    for (int look = 0; look < 6; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        for (const auto& [fd, bytes] : unreadBytesBySocket())
            least[fd] = least.contains(fd) ? std::min(least[fd], bytes) : bytes;
    }
    stop = true;
    flood.join();
    XCloseDisplay(flooder);
    for (const auto& [fd, bytes] : least) EXPECT_LT(bytes, 4 * 1024) << "descriptor " << fd << " stays filled";
    EXPECT_TRUE(test::processEventsUntil([&] { return events > 0; }, 2000)) << "the flood was seen";
    platform().eventMonitors().removeMonitor(*token);
}

// However the moves come, in spells with pauses between them, the last move of each spell
// reaches the monitor soon after: the server holds it until it writes to us again.
TEST_F(PointerMonitorTest, TheLastMoveOfEachSpellArrives) {
    Point seen{-1, -1};
    auto token =
        platform().eventMonitors().addGlobalMonitor(EventMask::MouseMoved, [&](const Event& e) { seen = e.location; });
    ASSERT_TRUE(token) << "RECORD extension missing";
    for (int spell = 0; spell < 8; ++spell) {
        SCOPED_TRACE(spell);
        const int moves = 1 + spell % 4;  // one move alone, and short runs
        const int x = 200 + 40 * spell;
        for (int i = moves - 1; i >= 0; --i) pointer.moveTo(x + 3 * i, 150 + spell);
        const Point last = QtScreenCoordinates::toCore({static_cast<double>(x), 150.0 + spell});
        EXPECT_TRUE(test::processEventsUntil([&] { return seen == last; }, 500))
            << "saw " << seen.x << "," << seen.y << " for " << last.x << "," << last.y;
        test::processEventsFor(60);  // a pause ends the spell
    }
    platform().eventMonitors().removeMonitor(*token);
}

TEST(AccessibilityTest, TrustedOnAnXDisplayWithRecordAndXTest) {
    test::desktopPlatform();
    EXPECT_TRUE(platform().accessibility().isProcessTrusted(true));
}

}  // namespace
}  // namespace tavi
