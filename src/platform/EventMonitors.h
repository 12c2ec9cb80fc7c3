#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/Event.h"
#include "platform/MonitorToken.h"
#include "platform/Point.h"

namespace tavi {

class EventMonitors {
public:
    virtual ~EventMonitors() = default;

    // Sees matching events delivered to other applications, on the main thread. Nothing when
    // the session does not let the agent watch the pointer.
    virtual std::optional<MonitorToken> addGlobalMonitor(std::uint64_t mask,
                                                         std::function<void(const Event&)> handler) = 0;
    // Sees the agent's own matching events before dispatch; returning nothing swallows the event.
    virtual std::optional<MonitorToken> addLocalMonitor(
        std::uint64_t mask, std::function<std::optional<Event>(const Event&)> handler) = 0;
    virtual void removeMonitor(MonitorToken token) = 0;
    // The pointer in global screen coordinates.
    virtual Point mouseLocation() = 0;
};

}  // namespace tavi
