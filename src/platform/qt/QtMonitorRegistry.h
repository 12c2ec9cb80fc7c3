#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "platform/Events.h"

namespace tavi {

// What every session's event monitors keep alike: the global pointer handlers, which the
// session's own pointer source feeds through pointerMoved, and the local key handlers, fed by an
// application-wide Qt event filter that is installed while any is registered.
class QtMonitorRegistry : public QObject {
public:
    ~QtMonitorRegistry() override;

    MonitorToken addGlobal(std::function<void(const Event&)> handler);
    MonitorToken addLocal(std::function<std::optional<Event>(const Event&)> handler);
    void remove(MonitorToken token);
    bool hasLocal() const { return !local_.empty(); }

    // Hands a move to every global handler; a handler may add or remove monitors meanwhile.
    void pointerMoved(Point location);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void filterKeys(bool on);

    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, std::function<void(const Event&)>> global_;
    std::map<std::uint64_t, std::function<std::optional<Event>(const Event&)>> local_;
    bool filtering_ = false;
};

}  // namespace tavi
