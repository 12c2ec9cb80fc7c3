#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/Events.h"
#include "platform/qt/QtMonitorRegistry.h"

namespace tavi {

class WlrootsCursorSessions;

// Global pointer monitors over the cursor sessions' positions, in the compositor's logical
// pixels (Qt's under XWayland). Local key monitors are Qt's event filter, as on X11: the dial's
// layer surface hands its keys to Qt as key events. Without cursor sessions (`sessions` null)
// no global monitor is installed.
class WlrootsEventMonitors : public EventMonitors {
public:
    explicit WlrootsEventMonitors(std::shared_ptr<WlrootsCursorSessions> sessions);
    ~WlrootsEventMonitors() override;

    std::optional<MonitorToken> addGlobalMonitor(std::uint64_t mask,
                                                 std::function<void(const Event&)> handler) override;
    std::optional<MonitorToken> addLocalMonitor(std::uint64_t mask,
                                                std::function<std::optional<Event>(const Event&)> handler) override;
    void removeMonitor(MonitorToken token) override;
    // Where a session last saw the pointer; Qt's idea of it before the first report.
    Point mouseLocation() override;

private:
    std::shared_ptr<WlrootsCursorSessions> sessions_;
    QtMonitorRegistry monitors_;
};

}  // namespace tavi
