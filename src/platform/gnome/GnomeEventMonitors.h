#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/Events.h"
#include "platform/x11/X11EventMonitors.h"

namespace tavi {

class GnomeShell;

// Global pointer monitors over the extension's pointer signal. Local key monitors are the X11
// backend's Qt event filter; while one is installed (a dial is open) the extension takes the
// digit keys and Escape from the application in front and hands them to the agent, which
// delivers them to its pop-up window as Qt key events, so the monitors and the dial see them as
// they would on X11.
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
    X11EventMonitors keyMonitors_;
    std::optional<Point> lastSeen_;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, std::function<void(const Event&)>> global_;
    std::map<std::uint64_t, MonitorToken> local_;  // our token -> the key monitor's
    bool capturing_ = false;
};

}  // namespace tavi
