/*
 * Runs blocks and repeating timers on a virtual clock. Both wait in `queue_`, sorted by deadline
 * and then sequence, while `timerKeys_` marks which entries are timer firings. `runNextDue` takes
 * the earliest due entry, moves the clock to it and runs it with the mutex released, so a block
 * can queue more work; the run methods repeat that until nothing is due.
 */
#include "platform/sim/SimMainQueue.h"

#include <vector>

namespace tavi {

// Owned by the `SimTimer`; queued firings hold it weakly, so destroying the timer is enough to
// stop it.
struct SimMainQueue::TimerState {
    double interval = 0;
    TimePoint start = 0;
    std::uint64_t fired = 0;
    std::function<void()> block;
    bool valid = true;
};

class SimMainQueue::SimTimer : public Timer {
public:
    explicit SimTimer(std::shared_ptr<TimerState> state) : state_(std::move(state)) {}
    ~SimTimer() override { invalidate(); }
    void invalidate() override {
        state_->valid = false;
        // Dropping the block also releases whatever it captured.
        state_->block = nullptr;
    }
    bool isValid() const override { return state_->valid; }

private:
    std::shared_ptr<TimerState> state_;
};

SimMainQueue::SimMainQueue() = default;
SimMainQueue::~SimMainQueue() = default;

TimePoint SimMainQueue::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void SimMainQueue::schedule(TimePoint deadline, std::function<void()> block) {
    std::lock_guard lock(mutex_);
    queue_.emplace(Key{deadline, sequence_++}, std::move(block));
}

void SimMainQueue::async(std::function<void()> block) {
    std::lock_guard lock(mutex_);
    // Reads `now_` directly, since `now()` would lock the same non-recursive mutex again.
    queue_.emplace(Key{now_, sequence_++}, std::move(block));
}

void SimMainQueue::after(double seconds, std::function<void()> block) {
    // A negative delay counts as zero, so no block is queued before the present.
    schedule(now() + (seconds > 0 ? seconds : 0), std::move(block));
}

// Each firing is scheduled against the timer's start (start + n * interval), so ticks never drift.
void SimMainQueue::scheduleTimerFire(const std::shared_ptr<TimerState>& state) {
    std::weak_ptr<TimerState> weak = state;
    // With start 1000, interval 0.5 and two firings done, the next is due at 1000 + 3 * 0.5 =
    // 1001.5.
    TimePoint deadline = state->start + static_cast<double>(state->fired + 1) * state->interval;
    std::lock_guard lock(mutex_);
    Key key{deadline, sequence_++};
    // The same key goes into both maps, and `runNextDue` erases it from both; `pendingBlocks`
    // relies on this pairing.
    timerKeys_.emplace(key, weak);
    queue_.emplace(key, [this, weak] {
        auto s = weak.lock();
        if (!s || !s->valid) return;
        ++s->fired;
        // The next firing is queued before the block runs; if the block invalidates its timer, the
        // next sweep in `runNextDue` drops that entry.
        scheduleTimerFire(s);
        auto block = s->block;  // the block may invalidate its own timer
        if (block) block();
    });
}

std::unique_ptr<Timer> SimMainQueue::repeating(double interval, std::function<void()> block) {
    auto state = std::make_shared<TimerState>();
    state->interval = interval;
    state->start = now();
    state->block = std::move(block);
    scheduleTimerFire(state);
    return std::make_unique<SimTimer>(state);
}

bool SimMainQueue::runNextDue(TimePoint until) {
    std::function<void()> block;
    {
        std::lock_guard lock(mutex_);
        // Drop the firings of timers that were invalidated or destroyed.
        for (auto it = timerKeys_.begin(); it != timerKeys_.end();) {
            auto s = it->second.lock();
            if (!s || !s->valid) {
                queue_.erase(it->first);
                it = timerKeys_.erase(it);
            } else {
                ++it;
            }
        }
        if (queue_.empty()) return false;
        auto it = queue_.begin();
        // A nanosecond's slack, so stepping the clock by a timer's interval meets each firing
        // although the sum of the steps and start + n * interval round differently.
        if (it->first.deadline > until + 1e-9) return false;
        // The clock never moves back: an entry already overdue runs at the current time.
        if (it->first.deadline > now_) now_ = it->first.deadline;
        block = std::move(it->second);
        timerKeys_.erase(it->first);
        queue_.erase(it);
    }
    block();
    return true;
}

void SimMainQueue::runFor(double seconds) {
    TimePoint until = now() + seconds;
    // Blocks queued by a running block also run in this call if they are due by `until`.
    while (runNextDue(until)) {
    }
    std::lock_guard lock(mutex_);
    // The slack may have let a firing carry the clock just past `until`; it is not set back.
    if (until > now_) now_ = until;
}

// Unlike `runFor`, this leaves the clock where the last entry put it. A timer that stays valid
// keeps it going up to `limit`.
void SimMainQueue::runUntilIdle(double limit) {
    TimePoint until = now() + limit;
    while (runNextDue(until)) {
    }
}

std::size_t SimMainQueue::pendingBlocks() const {
    std::lock_guard lock(mutex_);
    // Five entries of which two are timer firings give 3 plain blocks.
    return queue_.size() - timerKeys_.size();
}

std::size_t SimMainQueue::activeTimers() const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& [key, weak] : timerKeys_) {
        auto s = weak.lock();
        // Keys of stopped timers linger until the next sweep, so validity is checked here too.
        if (s && s->valid) ++n;
    }
    return n;
}

}  // namespace tavi
