#pragma once

#include "platform/MainQueue.h"

namespace tavi {

// The Qt GUI thread's event loop on the monotonic clock, so a wall-clock jump never stalls
// a delay or the shake window.
class QtMainQueue : public MainQueue {
public:
    TimePoint now() const override;
    void async(std::function<void()> block) override;
    void after(double seconds, std::function<void()> block) override;
    std::unique_ptr<Timer> repeating(double interval, std::function<void()> block) override;
};

}  // namespace tavi
