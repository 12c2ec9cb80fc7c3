#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/MainQueue.h"

namespace tavi {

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
