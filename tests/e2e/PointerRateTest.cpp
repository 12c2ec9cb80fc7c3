// The same physical shake at any mouse rate: an XTest mover plays a stroke as a mouse polled at
// 125 to 1,000 Hz would report it, integer pixels at the device's times, to the real agent.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>

#include "support/DialUserTest.h"

// Xlib's macros clash with Qt's headers: include it last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tavi::test {
namespace {

using Clock = std::chrono::steady_clock;

// A mouse of its own connection, reporting on a fixed schedule: each report at its time, not a
// sleep after the last (which would slow a fast mouse down by the scheduler's latency).
class PolledMouse {
public:
    PolledMouse() : display_(XOpenDisplay(nullptr)) {}
    ~PolledMouse() {
        if (display_) XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }

    void moveTo(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XSync(display_, False);
    }

    // `strokes` strokes of `length` px, right then left, at `speed` px/s from (x, y), reported at
    // `rate` Hz; a report is left out when the position has not changed, as a mouse sends none.
    void strokes(int x, int y, int strokes, double length, double speed, double rate) {
        const double duration = strokes * length / speed;
        const auto start = Clock::now();
        int last = x;
        for (long report = 1;; ++report) {
            const double t = std::min(duration, report / rate);
            const double travelled = t * speed;
            const int stroke = std::min(strokes - 1, static_cast<int>(travelled / length));
            const double within = travelled - stroke * length;
            const int at = x + static_cast<int>(std::lround(stroke % 2 == 0 ? within : length - within));
            std::this_thread::sleep_until(start + std::chrono::duration<double>(t));
            if (at != last) {
                XTestFakeMotionEvent(display_, -1, at, y, CurrentTime);
                XFlush(display_);
                last = at;
            }
            if (t >= duration) break;
        }
        XSync(display_, False);
    }

    // Steps of `step` px every `intervalMs`, each report up to `jitterMs` early or late, in strokes
    // of `perStroke` steps.
    void jitteredSteps(int x, int y, int strokes, int perStroke, int step, double intervalMs, double jitterMs) {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> jitter(-jitterMs, jitterMs);
        const auto start = Clock::now();
        long report = 0;
        for (int stroke = 0; stroke < strokes; ++stroke) {
            const int direction = stroke % 2 == 0 ? 1 : -1;
            for (int i = 0; i < perStroke; ++i) {
                x += direction * step;
                ++report;
                const double at = report * intervalMs + jitter(random);
                std::this_thread::sleep_until(start + std::chrono::duration<double, std::milli>(at));
                XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
                XFlush(display_);
            }
        }
        XSync(display_, False);
    }

private:
    Display* display_;
};

class PointerRate : public DialUserTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.isOpen());
        ASSERT_TRUE(mouse.ok());
        agent.addDownloads({"a.txt", "b.txt"});
    }

    void startInMode(int mode) {
        ASSERT_TRUE(agent.writeSettings("shakeMode=" + QByteArray::number(mode) + "\n"));
        ASSERT_TRUE(agent.start(display));
        processEventsFor(300);
    }

    // Whether a dial showed; one that did is closed again. The pointer first rests at the start,
    // long enough for the detector's window and cool-down to pass.
    template <class Move> bool opensDial(Move&& move) {
        mouse.moveTo(startX, startY);
        processEventsFor(700);
        move();
        const bool opened = processEventsUntil([&] { return dial().has_value(); }, 1200);
        if (opened) {
            xdotool({"key", "Escape"});
            EXPECT_TRUE(waitForNoDial());
        }
        return opened;
    }

    static constexpr int startX = 600;
    static constexpr int startY = 400;
    PolledMouse mouse;
};

// The shake README describes: six strokes of 72 px at 1,500 px/s.
TEST_F(PointerRate, TheSameShakeOpensTheDialInEveryModeAtEveryRate) {
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        ASSERT_NO_FATAL_FAILURE(startInMode(mode));
        for (double rate : {125.0, 250.0, 500.0, 1000.0}) {
            SCOPED_TRACE(std::to_string(int(rate)) + " Hz");
            for (int attempt = 0; attempt < 3; ++attempt)
                EXPECT_TRUE(opensDial([&] { mouse.strokes(startX, startY, 6, 72, 1500, rate); }))
                    << "attempt " << attempt;
        }
        agent.stop();
    }
}

// Slow strokes open nothing at 1,000 Hz wherever they open nothing at 125 Hz: 200 px/s in medium
// and firm mode. In sensitive mode a 125 Hz mouse's 200 px/s comes as 1 and 2 px steps, and 2 px
// is that mode's least step; there the slow stroke is 125 px/s, 1 px a report at 125 Hz.
TEST_F(PointerRate, SlowStrokesOpenNothingAtAnyRate) {
    for (const auto& [mode, speed] : {std::pair{0, 125.0}, {1, 200.0}, {2, 200.0}}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        ASSERT_NO_FATAL_FAILURE(startInMode(mode));
        for (double rate : {125.0, 1000.0}) {
            SCOPED_TRACE(std::to_string(int(rate)) + " Hz");
            EXPECT_FALSE(opensDial([&] { mouse.strokes(startX, startY, 6, 72, speed, rate); }));
        }
        agent.stop();
    }
}

// A 125 Hz mouse's 5 px steps, a millisecond early or late, stay 5 px steps: below firm mode's
// least step, so they never open the dial, however many reversals they make.
TEST_F(PointerRate, FiveStepsEveryEightMillisecondsWithJitterNeverOpenTheDialInFirmMode) {
    ASSERT_NO_FATAL_FAILURE(startInMode(2));
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_FALSE(opensDial([&] { mouse.jitteredSteps(startX, startY, 8, 15, 5, 8.0, 1.0); }))
            << "attempt " << attempt;
}

}  // namespace
}  // namespace tavi::test
