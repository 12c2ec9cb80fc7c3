#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

#include "platform/MainQueue.h"

namespace tavi {

// A deterministic run loop on a virtual clock. Blocks run in deadline order, ties in the order
// they were submitted; time moves only inside runFor/runUntilIdle. `async` may be called from
// any thread.
class SimMainQueue : public MainQueue {
public:
    SimMainQueue();
    ~SimMainQueue() override;

    TimePoint now() const override;
    void async(std::function<void()> block) override;
    void after(double seconds, std::function<void()> block) override;
    std::unique_ptr<Timer> repeating(double interval, std::function<void()> block) override;

    // Runs everything due within the next `seconds`, then leaves the clock at now + seconds.
    void runFor(double seconds);
    // Runs until nothing is queued and no timer is running, or `limit` seconds have passed.
    void runUntilIdle(double limit = 3600);
    // Blocks and timers still waiting.
    std::size_t pendingBlocks() const;
    std::size_t activeTimers() const;

private:
    struct Key {
        TimePoint deadline;
        std::uint64_t sequence;
        bool operator<(const Key& o) const { return std::tie(deadline, sequence) < std::tie(o.deadline, o.sequence); }
    };
    struct TimerState;
    class SimTimer;

    void schedule(TimePoint deadline, std::function<void()> block);
    bool runNextDue(TimePoint until);
    void scheduleTimerFire(const std::shared_ptr<TimerState>& state);

    mutable std::mutex mutex_;
    TimePoint now_ = 1000.0;
    std::uint64_t sequence_ = 0;
    std::map<Key, std::function<void()>> queue_;
    std::map<Key, std::weak_ptr<TimerState>> timerKeys_;
};

}  // namespace tavi
