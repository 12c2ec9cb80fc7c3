/*
 * Passes the pointer moves that the KWin script reports, converted to core coordinates, to a
 * registry that global and local monitors share, so a token of either kind is removed the same
 * way.
 */
#include "platform/kwin/KWinEventMonitors.h"

#include <QCursor>

#include "platform/kwin/KWinScript.h"
#include "platform/qt/QtScreenCoordinates.h"

namespace tavi {

KWinEventMonitors::KWinEventMonitors(std::shared_ptr<KWinScript> script) : script_(std::move(script)) {
    script_->onPointerMoved = [this](QPoint position) {
        monitors_.pointerMoved(QtScreenCoordinates::toCore(position));
    };
}

// The script is shared and can outlive this object, whose address the callback holds.
KWinEventMonitors::~KWinEventMonitors() { script_->onPointerMoved = nullptr; }

std::optional<MonitorToken> KWinEventMonitors::addGlobalMonitor(std::uint64_t mask,
                                                                std::function<void(const Event&)> handler) {
    // The mask is tested first, so a request for neither moves nor left drags does not load the
    // script.
    if (!(mask & (EventMask::MouseMoved | EventMask::LeftMouseDragged)) || !script_->load()) return std::nullopt;
    return monitors_.addGlobal(std::move(handler));
}

std::optional<MonitorToken> KWinEventMonitors::addLocalMonitor(
    std::uint64_t mask, std::function<std::optional<Event>(const Event&)> handler) {
    if (!(mask & EventMask::KeyDown)) return std::nullopt;
    return monitors_.addLocal(std::move(handler));
}

void KWinEventMonitors::removeMonitor(MonitorToken token) { monitors_.remove(token); }

Point KWinEventMonitors::mouseLocation() {
    if (const auto pointer = script_->pointer()) return QtScreenCoordinates::toCore(*pointer);
    // Qt's point is first brought into the compositor's coordinates, which the script's reports
    // already use.
    return QtScreenCoordinates::toCore(QtScreenCoordinates::toCompositor(QCursor::pos()));
}

}  // namespace tavi
