#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Events.h"
#include "platform/MainQueue.h"
#include "shake/ShakeMode.h"

namespace tavi {

// Turns the global pointer stream into shakes: enough quick horizontal direction reversals
// within half a second, outside a cool-down. Lives in a shared_ptr so callbacks can hold it weakly.
class ShakeDetector : public std::enable_shared_from_this<ShakeDetector> {
public:
    using Mode = ShakeMode;

    std::function<void()> onShake;
    Mode mode = Mode::medium;
    bool paused = false;
    std::optional<MonitorToken> monitor;
    double lastX = 0;
    int lastDir = 0;
    std::vector<TimePoint> reversals;
    TimePoint lastFire = distantPast;
    static constexpr double windowSec = 0.5;
    static constexpr double cooldown = 0.45;

    // Installs the global monitor for pointer moves and drags.
    void start();
    // One detection step, at the move's own position: a busy main thread handles several moves
    // at once, when the pointer is already at the last of them.
    void handle(const Event& move);
};

}  // namespace tavi
