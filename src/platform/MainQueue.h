#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <mutex>

// The main thread's queue: its clock, delayed blocks, timers and dispatch groups.

namespace tavi {

// Seconds on the platform's monotonic clock.
using TimePoint = double;

// Earlier than any reading of any clock, so `now - distantPast` exceeds every interval.
inline constexpr TimePoint distantPast = -std::numeric_limits<double>::infinity();

// A repeating main-thread timer. Destroying it invalidates it.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
};

// The main thread's run loop: its clock, queued and delayed blocks, and repeating timers.
class MainQueue {
public:
    virtual ~MainQueue() = default;

    virtual TimePoint now() const = 0;
    // Runs the block later on the main thread, never inside the caller's step. Thread-safe.
    virtual void async(std::function<void()> block) = 0;
    // Runs the block on the main thread no earlier than `seconds` from now.
    virtual void after(double seconds, std::function<void()> block) = 0;
    // Fires every `interval` seconds on the main thread until invalidated or destroyed.
    virtual std::unique_ptr<Timer> repeating(double interval, std::function<void()> block) = 0;
};

// Counts outstanding work entered from the main thread and left from any thread; the notify
// block runs once on the main queue after every enter has been matched by a leave.
class DispatchGroup {
public:
    explicit DispatchGroup(MainQueue& queue) : queue_(queue) {}

    void enter() {
        std::lock_guard lock(mutex_);
        ++outstanding_;
    }

    void leave() {
        std::function<void()> ready;
        {
            std::lock_guard lock(mutex_);
            if (--outstanding_ == 0) ready = std::move(notify_);
        }
        if (ready) queue_.async(std::move(ready));
    }

    void notify(std::function<void()> block) {
        {
            std::lock_guard lock(mutex_);
            if (outstanding_ > 0) {
                notify_ = std::move(block);
                return;
            }
        }
        queue_.async(std::move(block));
    }

private:
    MainQueue& queue_;
    std::mutex mutex_;
    int outstanding_ = 0;
    std::function<void()> notify_;
};

}  // namespace tavi
