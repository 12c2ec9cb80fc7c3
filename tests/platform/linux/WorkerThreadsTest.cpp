#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "platform/linux/WorkerThreads.h"

namespace tavi {
namespace {

using namespace std::chrono_literals;

// A gate the work waits at until the test opens it, counting who arrived.
class Gate {
public:
    void arriveAndWait() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    // Whether `count` have arrived within a few seconds.
    bool waitForArrivals(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return arrived_ >= count; });
    }
    int arrived() {
        std::lock_guard lock(mutex_);
        return arrived_;
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    bool open_ = false;
};

TEST(WorkerThreads, DestroyingFinishesEveryQueuedPieceOfWorkOnce) {
    std::atomic<int> done{0};
    {
        WorkerThreads workers(3);
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(workers.run([&] { done.fetch_add(1); }));
    }
    EXPECT_EQ(done.load(), 200);
}

// Work beyond `most` waits for a thread to come free instead of starting one more.
TEST(WorkerThreads, RunsAtMostTheGivenNumberAtOnce) {
    Gate gate;
    std::atomic<int> finished{0};
    std::optional<WorkerThreads> workers(std::in_place, 3);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(workers->run([&] {
            gate.arriveAndWait();
            finished.fetch_add(1);
        }));
    }
    ASSERT_TRUE(gate.waitForArrivals(3)) << "three pieces of work should run side by side";
    std::this_thread::sleep_for(100ms);  // room for a fourth to start, were there a fourth thread
    EXPECT_EQ(gate.arrived(), 3);
    EXPECT_EQ(finished.load(), 0);
    gate.open();
    workers.reset();
    EXPECT_EQ(gate.arrived(), 5);
    EXPECT_EQ(finished.load(), 5);
}

// One piece of work at a time never needs a second thread: the idle one takes the next. (The
// pause lets the worker get back to waiting; one still busy when work comes would rightly be
// joined by a second.)
TEST(WorkerThreads, StartsThreadsOnlyAsTheWorkNeedsThem) {
    WorkerThreads workers(10);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    for (int i = 0; i < 10; ++i) {
        std::promise<void> finished;
        ASSERT_TRUE(workers.run([&] {
            {
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            finished.set_value();
        }));
        ASSERT_EQ(finished.get_future().wait_for(5s), std::future_status::ready);
        std::this_thread::sleep_for(50ms);
    }
    std::lock_guard lock(mutex);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u) << "work runs off the caller's thread";
}

}  // namespace
}  // namespace tavi
