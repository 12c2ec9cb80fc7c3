/*
 * Hands pointer moves to the global handlers and key presses to the local ones. Both maps draw ids
 * from one counter, so remove can erase a token from each without knowing its kind. The
 * application-wide event filter is installed only while a local handler exists.
 */
#include "platform/qt/QtMonitorRegistry.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <vector>

#include "platform/qt/QtKeyTranslation.h"

namespace tavi {

QtMonitorRegistry::~QtMonitorRegistry() { filterKeys(false); }

MonitorToken QtMonitorRegistry::addGlobal(std::function<void(const Event&)> handler) {
    const std::uint64_t id = nextId_++;
    global_[id] = std::move(handler);
    return MonitorToken{id};
}

MonitorToken QtMonitorRegistry::addLocal(std::function<std::optional<Event>(const Event&)> handler) {
    const std::uint64_t id = nextId_++;
    local_[id] = std::move(handler);
    filterKeys(true);
    return MonitorToken{id};
}

void QtMonitorRegistry::remove(MonitorToken token) {
    const auto id = static_cast<std::uint64_t>(token);
    global_.erase(id);
    local_.erase(id);
    if (local_.empty()) filterKeys(false);
}

void QtMonitorRegistry::filterKeys(bool on) {
    // Repeated calls change nothing, so addLocal and remove need not track whether the filter is
    // installed.
    if (on == filtering_) return;
    filtering_ = on;
    if (on) QCoreApplication::instance()->installEventFilter(this);
    else QCoreApplication::instance()->removeEventFilter(this);
}

void QtMonitorRegistry::pointerMoved(Point location) {
    const Event event{EventType::MouseMoved, location, -1, {}};
    if (global_.size() == 1) {
        global_.begin()->second(event);
        return;
    }
    // Copied first, so that a handler may add or remove monitors without disturbing the loop.
    std::vector<std::function<void(const Event&)>> handlers;
    for (auto& [id, handler] : global_) handlers.push_back(handler);
    for (auto& handler : handlers) handler(event);
}

// Each key press reaches the filter once per object on its way; take it at the window only.
bool QtMonitorRegistry::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWindowType()) return false;
    const Event key = coreKeyEvent(*static_cast<QKeyEvent*>(event));
    std::vector<std::function<std::optional<Event>(const Event&)>> handlers;
    for (auto& [id, handler] : local_) handlers.push_back(handler);
    // A handler that returns no event consumes the key: later handlers and the window do not get
    // it. A returned event only lets the key pass; its contents are not used.
    for (auto& handler : handlers)
        if (!handler(key)) return true;
    return false;
}

}  // namespace tavi
