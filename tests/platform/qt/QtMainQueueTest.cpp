/*
 * Runs QtMainQueue against the live Qt event loop. Each test queues blocks, pumps events until a
 * condition holds or 2000 ms pass, and then checks what ran, on which thread or how often. The
 * blocks write to locals of the test by reference, so they have to run while the test body is
 * still active.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/qt/QtMainQueue.h"
#include "support/DesktopTest.h"

namespace tavi {
namespace {

TEST(QtMainQueueTest, AsyncNeverRunsInsideTheCallerAndDelaysRunInDeadlineOrder) {
    test::desktopPlatform();
    QtMainQueue queue;
    std::vector<int> order;
    const TimePoint start = queue.now();
    TimePoint ranAt = 0;
    // Queued in the reverse of the expected order, so plain submission order would give 3, 2, 1
    // and fail.
    queue.after(0.05, [&] {
        order.push_back(3);
        ranAt = queue.now();
    });
    queue.after(0.02, [&] { order.push_back(2); });
    queue.async([&] { order.push_back(1); });
    // No events have been pumped yet, so an entry here would mean that a block ran inside the call
    // that queued it.
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(test::processEventsUntil([&] { return order.size() == 3; }, 2000));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // Only the lower bound is checked: a busy machine may run the block late, but never before its
    // 0.05 s are over.
    EXPECT_GE(ranAt - start, 0.05);
}

TEST(QtMainQueueTest, AsyncFromAnotherThreadRunsOnTheMainThread) {
    test::desktopPlatform();
    QtMainQueue queue;
    const auto mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    std::thread worker([&] { queue.async([&] { ranOn = std::this_thread::get_id(); }); });
    worker.join();
    ASSERT_TRUE(test::processEventsUntil([&] { return ranOn != std::thread::id(); }, 2000));
    EXPECT_EQ(ranOn, mainThread);
}

TEST(QtMainQueueTest, RepeatingTimerStopsWhenItsBlockInvalidatesIt) {
    test::desktopPlatform();
    QtMainQueue queue;
    int fired = 0;
    // Declared before the block is made, because the block reaches the timer through this variable
    // when it stops itself.
    std::unique_ptr<Timer> timer;
    timer = queue.repeating(1.0 / 60, [&] {
        if (++fired == 5) timer->invalidate();
    });
    ASSERT_TRUE(test::processEventsUntil([&] { return fired == 5; }, 2000));
    // 100 ms is about six periods of 1/60 s, time enough for an unwanted sixth firing to show.
    test::processEventsFor(100);
    EXPECT_EQ(fired, 5);
    EXPECT_FALSE(timer->isValid());
}

TEST(QtMainQueueTest, DestroyingATimerStopsIt) {
    test::desktopPlatform();
    QtMainQueue queue;
    int fired = 0;
    auto timer = queue.repeating(0.01, [&] { ++fired; });
    ASSERT_TRUE(test::processEventsUntil([&] { return fired >= 2; }, 2000));
    timer.reset();
    const int before = fired;
    test::processEventsFor(60);
    EXPECT_EQ(fired, before);
}

}  // namespace
}  // namespace tavi
