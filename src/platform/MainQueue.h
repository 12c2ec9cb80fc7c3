#pragma once

#include <functional>
#include <memory>

#include "platform/Clock.h"
#include "platform/Timer.h"

namespace tavi {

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

}  // namespace tavi
