/*
 * Counts the pointer's changes of horizontal direction; when enough fall within the window and the
 * cool-down has passed, it clears the count and queues `onShake` on the main queue.
 */
#include "shake/ShakeDetector.h"

#include <algorithm>
#include <cmath>

#include "platform/Platform.h"

namespace tavi {

void ShakeDetector::start() {
    std::weak_ptr<ShakeDetector> weak = weak_from_this();
    monitor = platform().eventMonitors().addGlobalMonitor(EventMask::MouseMoved | EventMask::LeftMouseDragged,
                                                          [weak](const Event& event) {
                                                              if (auto self = weak.lock()) self->handle(event);
                                                          });
}

void ShakeDetector::handle(const Event& move) {
    if (paused) return;
    const double x = move.location.x;
    const double prev = lastX;
    // Kept even when the step is too small to count, so slow drift does not add up to a stroke.
    lastX = x;
    const double dx = x - prev;
    if (std::abs(dx) < minStep(mode)) return;

    const int dir = dx > 0 ? 1 : -1;
    const TimePoint now = platform().mainQueue().now();
    if (lastDir == 0 || lastDir == dir) {
        lastDir = dir;
        return;
    }

    reversals.push_back(now);
    std::erase_if(reversals, [&](TimePoint t) { return now - t > windowSec; });
    if (reversals.size() >= reversalsNeeded(mode) && now - lastFire > cooldown) {
        lastFire = now;
        reversals.clear();
        std::weak_ptr<ShakeDetector> weak = weak_from_this();
        // The handler is looked up when the task runs, so a detector gone or a handler cleared by
        // then is skipped.
        platform().mainQueue().async([weak] {
            if (auto self = weak.lock(); self && self->onShake) self->onShake();
        });
    }
    lastDir = dir;
}

}  // namespace tavi
