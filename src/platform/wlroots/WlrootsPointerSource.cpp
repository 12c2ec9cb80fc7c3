/*
 * Passes positions from the shared cursor sessions to one callback, held in onMoved: start()
 * replaces whatever was set there and stop() clears it.
 */
#include "platform/wlroots/WlrootsPointerSource.h"

#include "platform/wlroots/WlrootsCursorSessions.h"

namespace tavi {

bool WlrootsPointerSource::start(std::function<void(QPointF)> onMove) {
    if (!sessions_) return false;
    sessions_->onMoved = std::move(onMove);
    return true;
}

void WlrootsPointerSource::stop() {
    if (sessions_) sessions_->onMoved = nullptr;
}

std::optional<QPointF> WlrootsPointerSource::location() { return sessions_ ? sessions_->position() : std::nullopt; }

}  // namespace tavi
