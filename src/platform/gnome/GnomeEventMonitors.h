#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/Events.h"
#include "platform/qt/QtMonitorRegistry.h"

namespace tavi {

class GnomeShell;

// Global pointer monitors over the extension's pointer signal. Local key monitors are Qt's event
// filter, as on X11; while one is installed (a dial is open) the extension takes every key from
// the application in front and hands the digits and Escape to the agent, which delivers them to
// its pop-up window as Qt key events, so the monitors and the dial see them as they would on
// X11.
class GnomeEventMonitors : public EventMonitors {
public:
    explicit GnomeEventMonitors(std::shared_ptr<GnomeShell> shell);
    ~GnomeEventMonitors() override;

    std::optional<MonitorToken> addGlobalMonitor(std::uint64_t mask,
                                                 std::function<void(const Event&)> handler) override;
    std::optional<MonitorToken> addLocalMonitor(std::uint64_t mask,
                                                std::function<std::optional<Event>(const Event&)> handler) override;
    void removeMonitor(MonitorToken token) override;
    Point mouseLocation() override;

private:
    void pointerMoved(int x, int y);
    void captureDialKeys(bool capture);

    std::shared_ptr<GnomeShell> shell_;
    QtMonitorRegistry monitors_;
    std::optional<Point> lastSeen_;
    bool capturing_ = false;
};

}  // namespace tavi
