#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/Events.h"
#include "platform/qt/QtMonitorRegistry.h"

namespace tavi {

class KWinScript;

// Global pointer monitors over the KWin script's moves, which arrive in KWin's logical pixels:
// Qt's logical pixels, on XWayland as on Wayland. Local key monitors are Qt's event filter, as
// on X11: the dial's surface hands its keys to Qt as key events.
class KWinEventMonitors : public EventMonitors {
public:
    explicit KWinEventMonitors(std::shared_ptr<KWinScript> script);
    ~KWinEventMonitors() override;

    // Loads the script on the first one.
    std::optional<MonitorToken> addGlobalMonitor(std::uint64_t mask,
                                                 std::function<void(const Event&)> handler) override;
    std::optional<MonitorToken> addLocalMonitor(std::uint64_t mask,
                                                std::function<std::optional<Event>(const Event&)> handler) override;
    void removeMonitor(MonitorToken token) override;
    // Where the script last saw the pointer; Qt's idea of it before the first report.
    Point mouseLocation() override;

private:
    std::shared_ptr<KWinScript> script_;
    QtMonitorRegistry monitors_;
};

}  // namespace tavi
