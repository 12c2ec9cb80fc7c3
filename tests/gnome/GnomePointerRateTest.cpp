// The pointer at any mouse rate on GNOME: the extension paces its pointer signals as a 125 Hz
// mouse gives them, and the same physical shake opens the dial from a mouse at 125 Hz and at
// 1,000 Hz. The mouse is a RemoteDesktop session of its own, reporting on a fixed schedule.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <chrono>
#include <cmath>
#include <thread>

#include "BusSignalLog.h"
#include "RemoteDesktop.h"
#include "ShellExtension.h"
#include "support/Agent.h"
#include "support/DesktopTest.h"
#include "support/ShakeAtEveryRate.h"
#include "support/X11Display.h"

namespace tavi::test {
namespace {

// A mouse polled at a fixed rate: relative reports of whole counts (the compositor's
// acceleration scales them alike at any rate for the same speed), each sent at its time without
// waiting for the one before.
class PolledMouse {
public:
    bool isStarted() const { return input_.isStarted(); }

    // `strokes` strokes of `length` px, right then left, at `speed` px/s, reported at `rate` Hz;
    // returns once the compositor has taken every report.
    bool strokes(int strokes, double length, double speed, double rate) {
        using Clock = std::chrono::steady_clock;
        const double duration = strokes * length / speed;
        const auto start = Clock::now();
        long last = 0;
        for (long report = 1;; ++report) {
            const double t = std::min(duration, report / rate);
            const double travelled = t * speed;
            const int stroke = std::min(strokes - 1, static_cast<int>(travelled / length));
            const double within = travelled - stroke * length;
            const long at = std::lround(stroke % 2 == 0 ? within : length - within);
            std::this_thread::sleep_until(start + std::chrono::duration<double>(t));
            if (at != last) input_.sendPointerMotion(double(at - last), 0.0);
            last = at;
            if (t >= duration) break;
        }
        return input_.movePointer(0.0, 0.0);
    }

    bool pressKey(unsigned keysym) { return input_.pressKey(keysym); }

private:
    RemoteDesktop input_;
};

class GnomePointerRate : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureCoreApplication(); }

    void SetUp() override {
        ASSERT_TRUE(display.isOpen()) << "no XWayland display: run under tests/gnome/gnome-shell-session";
        ASSERT_TRUE(mouse.isStarted()) << "no RemoteDesktop session";
        ASSERT_TRUE(setExtensionEnabled(true));
    }

    std::optional<X11Display::WindowInfo> dial() const { return display.shownPopup("tavi", 320, 320); }

    X11Display display;
    PolledMouse mouse;
    Agent agent;
};

// Six strokes of 72 px at 1,500 px/s take 288 ms: 36 reports at 125 Hz, 288 at 1,000 Hz. The
// first come to the agent one signal each, the second at most one per 6 ms; a still pointer
// sends nothing. What was sent is seen by a monitor of the bus.
TEST_F(GnomePointerRate, TheExtensionPacesItsPointerSignals) {
    BusSignalLog sent;
    ASSERT_TRUE(sent.isRunning());
    ASSERT_TRUE(agent.start(display));
    const QString agentOnBus = QDBusConnection::sessionBus().interface()->serviceOwner("io.github.tavi.Agent").value();
    ASSERT_FALSE(agentOnBus.isEmpty());
    struct Case {
        double rate;
        std::size_t least, most;
    };
    // The shell may merge motion itself (GNOME Shell 48 and 51 passed on 25 of the 36 reports), and
    // on a loaded machine the mover's reports bunch now and then, which the pacing merges by
    // design; what holds everywhere is the upper bound, and that signals do come.
    for (const Case& c : {Case{125, 12, 37}, Case{1000, 12, 288 / 6 + 3}}) {
        SCOPED_TRACE(c.rate);
        processEventsFor(300);
        const std::size_t before = sent.count("PointerMoved", agentOnBus);
        ASSERT_TRUE(mouse.strokes(6, 72, 1500, c.rate));
        processEventsFor(300);
        const std::size_t during = sent.count("PointerMoved", agentOnBus) - before;
        EXPECT_GE(during, c.least);
        EXPECT_LE(during, c.most);
        const std::size_t after = sent.count("PointerMoved", agentOnBus);
        processEventsFor(300);
        EXPECT_EQ(sent.count("PointerMoved", agentOnBus), after) << "a still pointer was reported";
    }
    EXPECT_EQ(sent.countNotTo(agentOnBus), 0u);
    agent.stop();
}

// The same physical shake opens the dial in every mode at 125 Hz and at 1,000 Hz; slow strokes
// of 200 px/s open nothing in firm mode at either rate.
TEST_F(GnomePointerRate, TheSameShakeOpensTheDialAt125And1000Hz) {
    agent.addDownloads({"a.txt", "b.txt"});
    auto opensDial = [&](double speed, double rate) {
        processEventsFor(700);
        EXPECT_TRUE(mouse.strokes(6, 72, speed, rate));
        const bool opened = processEventsUntil([&] { return dial().has_value(); }, 1500);
        if (opened) {
            mouse.pressKey(XK_Escape);
            EXPECT_TRUE(processEventsUntil([&] { return !dial(); }, 5000));
        }
        return opened;
    };
    expectTheSameShakeAtEveryRate(
        agent, [&] { return agent.start(display); }, opensDial);
}

}  // namespace
}  // namespace tavi::test
