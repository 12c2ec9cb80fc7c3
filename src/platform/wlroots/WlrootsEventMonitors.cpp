/*
 * Feeds the cursor sessions' positions to global monitors and keeps local key monitors in the same
 * registry. The constructor claims the sessions' onMoved, which holds a single callback, and the
 * destructor clears it, since that callback captures this object and the shared sessions may
 * outlive it.
 */
#include "platform/wlroots/WlrootsEventMonitors.h"

#include <QCursor>

#include "platform/qt/QtScreenCoordinates.h"
#include "platform/wlroots/WlrootsCursorSessions.h"

namespace tavi {

WlrootsEventMonitors::WlrootsEventMonitors(std::shared_ptr<WlrootsCursorSessions> sessions)
    : sessions_(std::move(sessions)) {
    if (sessions_)
        sessions_->onMoved = [this](QPointF position) {
            monitors_.pointerMoved(QtScreenCoordinates::toCore(position));
        };
}

WlrootsEventMonitors::~WlrootsEventMonitors() {
    if (sessions_) sessions_->onMoved = nullptr;
}

std::optional<MonitorToken> WlrootsEventMonitors::addGlobalMonitor(std::uint64_t mask,
                                                                   std::function<void(const Event&)> handler) {
    // Only pointer moves can be watched globally: a mask needs at least one of these two bits, and
    // its other bits are ignored.
    if (!(mask & (EventMask::MouseMoved | EventMask::LeftMouseDragged)) || !sessions_) return std::nullopt;
    return monitors_.addGlobal(std::move(handler));
}

std::optional<MonitorToken> WlrootsEventMonitors::addLocalMonitor(
    std::uint64_t mask, std::function<std::optional<Event>(const Event&)> handler) {
    if (!(mask & EventMask::KeyDown)) return std::nullopt;
    return monitors_.addLocal(std::move(handler));
}

void WlrootsEventMonitors::removeMonitor(MonitorToken token) { monitors_.remove(token); }

Point WlrootsEventMonitors::mouseLocation() {
    // Asked at every move: Qt's idea (a round trip to XWayland) only before the first report.
    const auto position = sessions_ ? sessions_->position() : std::nullopt;
    return QtScreenCoordinates::toCore(position ? *position : QPointF(QCursor::pos()));
}

}  // namespace tavi
