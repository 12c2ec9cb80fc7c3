#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/Events.h"

namespace tavi {

class X11PointerStream;

// Global pointer monitors over the X server's motion stream; local key monitors as an
// application-wide Qt event filter.
class X11EventMonitors : public QObject, public EventMonitors {
public:
    X11EventMonitors();
    ~X11EventMonitors() override;

    std::optional<MonitorToken> addGlobalMonitor(std::uint64_t mask,
                                                 std::function<void(const Event&)> handler) override;
    std::optional<MonitorToken> addLocalMonitor(std::uint64_t mask,
                                                std::function<std::optional<Event>(const Event&)> handler) override;
    void removeMonitor(MonitorToken token) override;
    Point mouseLocation() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pointerMoved(int rootX, int rootY);

    std::optional<Point> lastSeen_;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, std::function<void(const Event&)>> global_;
    std::map<std::uint64_t, std::function<std::optional<Event>(const Event&)>> local_;
    bool filtering_ = false;
    // Last, so it goes first: it reports to the handlers above.
    std::unique_ptr<X11PointerStream> stream_;
};

}  // namespace tavi
