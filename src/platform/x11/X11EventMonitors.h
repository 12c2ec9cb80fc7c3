#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/Events.h"
#include "platform/qt/QtMonitorRegistry.h"

namespace tavi {

class X11PointerStream;

// Global pointer monitors over the X server's motion stream; local key monitors as an
// application-wide Qt event filter.
class X11EventMonitors : public EventMonitors {
public:
    X11EventMonitors();
    ~X11EventMonitors() override;

    std::optional<MonitorToken> addGlobalMonitor(std::uint64_t mask,
                                                 std::function<void(const Event&)> handler) override;
    std::optional<MonitorToken> addLocalMonitor(std::uint64_t mask,
                                                std::function<std::optional<Event>(const Event&)> handler) override;
    void removeMonitor(MonitorToken token) override;
    Point mouseLocation() override;

private:
    void pointerMoved(int rootX, int rootY);

    std::optional<Point> lastSeen_;
    QtMonitorRegistry monitors_;
    // Last, so it goes first: it reports to the handlers above.
    std::unique_ptr<X11PointerStream> stream_;
};

}  // namespace tavi
