#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/Events.h"

namespace tavi {

class SimWindowing;

// Global monitors that tests feed with pointer positions, and local key monitors in front of
// the key panel's first responder.
class SimEventMonitors : public EventMonitors {
public:
    explicit SimEventMonitors(SimWindowing& windowing) : windowing_(windowing) {}

    std::optional<MonitorToken> addGlobalMonitor(std::uint64_t mask,
                                                 std::function<void(const Event&)> handler) override;
    std::optional<MonitorToken> addLocalMonitor(std::uint64_t mask,
                                                std::function<std::optional<Event>(const Event&)> handler) override;
    void removeMonitor(MonitorToken token) override;
    Point mouseLocation() override { return pointer; }

    // Moves the pointer and tells every global monitor that wants mouse-moved events.
    void movePointer(Point to);
    // Moves the monitors hear late, as a busy main thread takes several at once: the pointer is
    // at the last of them before the first is handled.
    void deliverLateMoves(const std::vector<Point>& moves);
    // A key press delivered to the agent: local monitors first, then the key panel's responder.
    void pressKey(int keyCode, std::string characters = {});

    std::size_t globalMonitorCount() const { return global_.size(); }
    std::size_t localMonitorCount() const { return local_.size(); }

    Point pointer;
    bool refuseMonitors = false;

private:
    struct Global {
        std::uint64_t mask;
        std::function<void(const Event&)> handler;
    };
    struct Local {
        std::uint64_t mask;
        std::function<std::optional<Event>(const Event&)> handler;
    };

    void tellMove(Point at);

    SimWindowing& windowing_;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, Global> global_;
    std::map<std::uint64_t, Local> local_;
};

}  // namespace tavi
