/*
 * Passes pointer moves and key presses to registered handlers. Moves arrive through the callback
 * given to the pointer source and go to the global handlers; key presses arrive through an
 * application event filter and go to the local ones. Both maps draw ids from one counter, so a
 * token matches at most one handler and removal can try both.
 */
#include "platform/qt/QtEventMonitors.h"

#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <vector>

#include "platform/qt/QtKeyTranslation.h"
#include "platform/qt/QtScreenCoordinates.h"

namespace tavi {

QtEventMonitors::QtEventMonitors(std::shared_ptr<PointerSource> pointer, std::function<void(bool)> takeKeys)
    : pointer_(std::move(pointer)), takeKeys_(std::move(takeKeys)) {}

QtEventMonitors::~QtEventMonitors() {
    // The source is shared and may outlive this object, while its callback holds a bare `this`,
    // hence the stop.
    filterKeys(false);
    if (pointerStarted_) pointer_->stop();
}

std::optional<MonitorToken> QtEventMonitors::addGlobalMonitor(std::uint64_t mask,
                                                              std::function<void(const Event&)> handler) {
    if (!(mask & (EventMask::MouseMoved | EventMask::LeftMouseDragged))) return std::nullopt;
    // A failed start leaves the flag false, so the next registration tries again.
    if (!pointerStarted_) pointerStarted_ = pointer_->start([this](QPointF location) { pointerMoved(location); });
    if (!pointerStarted_) return std::nullopt;
    const std::uint64_t id = nextId_++;
    global_[id] = std::move(handler);
    return MonitorToken{id};
}

std::optional<MonitorToken> QtEventMonitors::addLocalMonitor(
    std::uint64_t mask, std::function<std::optional<Event>(const Event&)> handler) {
    if (!(mask & EventMask::KeyDown)) return std::nullopt;
    const std::uint64_t id = nextId_++;
    local_[id] = std::move(handler);
    filterKeys(true);
    return MonitorToken{id};
}

void QtEventMonitors::removeMonitor(MonitorToken token) {
    const auto id = static_cast<std::uint64_t>(token);
    global_.erase(id);
    local_.erase(id);
    if (local_.empty()) filterKeys(false);
}

Point QtEventMonitors::mouseLocation() {
    // QCursor::pos() is a round trip to the display server: asked only when the source has none.
    if (const auto location = pointer_->location()) return QtScreenCoordinates::toCore(*location);
    return QtScreenCoordinates::toCore(QtScreenCoordinates::toCompositor(QCursor::pos()));
}

void QtEventMonitors::pointerMoved(QPointF location) {
    const Event event{EventType::MouseMoved, QtScreenCoordinates::toCore(location), -1, {}};
    if (global_.size() == 1) {
        global_.begin()->second(event);
        return;
    }
    std::vector<std::function<void(const Event&)>> handlers;
    for (auto& [id, handler] : global_) handlers.push_back(handler);
    for (auto& handler : handlers) handler(event);
}

void QtEventMonitors::filterKeys(bool on) {
    // Only changes get through: two local handlers cause one takeKeys_(true), and removing both
    // causes one takeKeys_(false), after the second.
    if (on == filtering_) return;
    filtering_ = on;
    if (on) QCoreApplication::instance()->installEventFilter(this);
    else QCoreApplication::instance()->removeEventFilter(this);
    if (takeKeys_) takeKeys_(on);
}

// Each key press reaches the filter once per object on its way; take it at the window only.
bool QtEventMonitors::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWindowType()) return false;
    const Event key = coreKeyEvent(*static_cast<QKeyEvent*>(event));
    // Handlers run from a copy, as one that adds or removes monitors changes local_ during the
    // loop.
    std::vector<std::function<std::optional<Event>(const Event&)>> handlers;
    for (auto& [id, handler] : local_) handlers.push_back(handler);
    // Oldest registration first. An empty result consumes the key: later handlers and the window
    // never see it. A returned event only means "pass on"; its contents are ignored.
    for (auto& handler : handlers)
        if (!handler(key)) return true;
    return false;
}

}  // namespace tavi
