#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/Events.h"
#include "platform/qt/PointerSource.h"

namespace tavi {

// The event monitors of every session: global pointer handlers fed by the session's pointer
// source, started with the first of them; local key handlers fed by an application-wide Qt event
// filter, installed while any is registered. `takeKeys` is told when local handlers come and go,
// for a session whose dial does not get the keyboard by itself (GNOME's extension takes the keys).
class QtEventMonitors : public QObject, public EventMonitors {
public:
    explicit QtEventMonitors(std::shared_ptr<PointerSource> pointer, std::function<void(bool)> takeKeys = nullptr);
    ~QtEventMonitors() override;

    std::optional<MonitorToken> addGlobalMonitor(std::uint64_t mask,
                                                 std::function<void(const Event&)> handler) override;
    std::optional<MonitorToken> addLocalMonitor(std::uint64_t mask,
                                                std::function<std::optional<Event>(const Event&)> handler) override;
    void removeMonitor(MonitorToken token) override;
    // The pointer source's idea of where the pointer is; Qt's when it has none.
    Point mouseLocation() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Hands a move to every global handler; a handler may add or remove monitors meanwhile.
    void pointerMoved(QPointF location);
    void filterKeys(bool on);

    std::shared_ptr<PointerSource> pointer_;
    std::function<void(bool)> takeKeys_;
    bool pointerStarted_ = false;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, std::function<void(const Event&)>> global_;
    std::map<std::uint64_t, std::function<std::optional<Event>(const Event&)>> local_;
    bool filtering_ = false;
};

}  // namespace tavi
