// Logout while the user works: the agent ends as Quit does however busy it is, with the pointer
// streaming in, over an open dial, in the middle of a paste run. A teardown that lets a handler
// outlive its owner shows up here as a crash now and then, so each case is tried several times
// (run with --gtest_repeat for a long series, against an AddressSanitizer build for a sharp one).
#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <csignal>
#include <random>
#include <thread>

#include "support/DialUserTest.h"

#include <X11/extensions/XTest.h>

namespace tavi::test {
namespace {

// Moves the pointer up and down through the dial's centre, about a thousand times a second, on
// a connection of its own, until destroyed. Vertical only, so the moves never make a shake.
class PointerStream {
public:
    PointerStream(int x, int y) : thread_([this, x, y] { run(x, y); }) {}
    ~PointerStream() {
        stop_ = true;
        thread_.join();
    }

private:
    void run(int x, int y) {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return;
        for (long i = 0; !stop_; ++i) {
            XTestFakeMotionEvent(display, -1, x, y - 100 + static_cast<int>(i % 200), CurrentTime);
            XFlush(display);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        XCloseDisplay(display);
    }

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

enum class Busy { MovingPointer, MovingOverTheOpenDial, PastingWhileMoving };

class QuitWhileBusy : public DialUserTest, public ::testing::WithParamInterface<Busy> {
protected:
    static constexpr int tries = 4;

    void SetUp() override { ASSERT_TRUE(display.isOpen()); }

    // Brings `runner` into the case's situation; false if it could not get there.
    bool makeBusy(Agent& runner, const PasteTarget& target) {
        if (GetParam() == Busy::MovingPointer) return true;
        shake();
        if (!processEventsUntil([&] { return dial().has_value(); }, 3000)) return false;
        processEventsFor(300);
        if (GetParam() == Busy::MovingOverTheOpenDial) return true;
        const std::size_t before = target.pastes().size();
        xdotool({"key", "6"});
        return waitForPastes(target, before + 1) && runner.isRunning();
    }
};

TEST_P(QuitWhileBusy, SigtermEndsTheAgentCleanlyEveryTime) {
    std::mt19937 random(std::random_device{}());
    PasteTarget target;
    ASSERT_TRUE(target.started());
    for (int attempt = 1; attempt <= tries; ++attempt) {
        SCOPED_TRACE("try " + std::to_string(attempt));
        Agent runner;
        runner.addDownloads({"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"});
        ASSERT_TRUE(runner.start(display));
        ASSERT_TRUE(makeBusy(runner, target)) << "the agent did not get busy";
        {
            PointerStream moving(centreX, centreY);
            processEventsFor(std::uniform_int_distribution(150, 450)(random));
            ASSERT_TRUE(runner.endBySignal(SIGTERM, 3000)) << "still running 3 s after SIGTERM";
        }
        EXPECT_TRUE(runner.endedNormally()) << "crashed or failed on the way out";
        processEventsFor(300);
    }
}

INSTANTIATE_TEST_SUITE_P(E2e, QuitWhileBusy,
                         ::testing::Values(Busy::MovingPointer, Busy::MovingOverTheOpenDial, Busy::PastingWhileMoving),
                         [](const auto& busy) {
                             switch (busy.param) {
                                 case Busy::MovingPointer: return std::string("MovingPointer");
                                 case Busy::MovingOverTheOpenDial: return std::string("MovingOverTheOpenDial");
                                 case Busy::PastingWhileMoving: return std::string("PastingWhileMoving");
                             }
                             return std::string();
                         });

}  // namespace
}  // namespace tavi::test
