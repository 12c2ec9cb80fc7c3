/*
 * Runs blocks on the Qt GUI thread, either queued, after a delay or repeatedly. Times are seconds
 * on the steady clock. async posts through Qt's event queue, while after and repeating must be
 * called on the main thread.
 */
#include "platform/qt/QtMainQueue.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cmath>

#include "platform/qt/QtMainThread.h"

namespace tavi {
namespace {

std::chrono::milliseconds toMilliseconds(double seconds) {
    // Rounded up so that the wait is not shorter than asked: 1/60 s becomes 17 ms. Negative delays
    // become 0.
    return std::chrono::milliseconds(static_cast<long long>(std::ceil(std::max(seconds, 0.0) * 1000.0)));
}

// Fires against a fixed schedule (start + n * interval) rather than re-arming a fixed delay, so a
// 1/60 s timer runs at 60 Hz on average; missed firings are skipped, not bunched.
class DeadlineTimer : public Timer {
public:
    DeadlineTimer(const QtMainQueue& clock, double interval, std::function<void()> block)
        : clock_(clock), interval_(interval), start_(clock.now()), block_(std::move(block)) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { fire(); });
        arm();
    }
    void invalidate() override {
        valid_ = false;
        timer_.stop();
    }
    bool isValid() const override { return valid_; }

private:
    void arm() {
        const double elapsed = clock_.now() - start_;
        // With an interval of 0.1 s and next_ at 2, firing at 0.35 s gives max(3, 4) = 4, so the
        // missed third deadline is skipped.
        next_ = std::max(next_ + 1, static_cast<long long>(std::floor(elapsed / interval_)) + 1);
        timer_.start(toMilliseconds(start_ + static_cast<double>(next_) * interval_ - clock_.now()));
    }
    void fire() {
        if (!valid_) return;
        // Armed before the block runs, so that an invalidate inside the block also stops the next
        // firing.
        arm();
        auto block = block_;  // the block may invalidate or destroy this timer
        block();
    }

    // Held by reference: the queue must outlive its timers.
    const QtMainQueue& clock_;
    double interval_;
    TimePoint start_;
    long long next_ = 0;
    std::function<void()> block_;
    QTimer timer_;
    bool valid_ = true;
};

}  // namespace

TimePoint QtMainQueue::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void QtMainQueue::async(std::function<void()> block) {
    // Queued even when called on the GUI thread, so the block never runs inside this call.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(block), Qt::QueuedConnection);
}

void QtMainQueue::after(double seconds, std::function<void()> block) {
    assertMainThread();
    QTimer::singleShot(toMilliseconds(seconds), Qt::PreciseTimer, QCoreApplication::instance(), std::move(block));
}

std::unique_ptr<Timer> QtMainQueue::repeating(double interval, std::function<void()> block) {
    assertMainThread();
    return std::make_unique<DeadlineTimer>(*this, interval, std::move(block));
}

}  // namespace tavi
