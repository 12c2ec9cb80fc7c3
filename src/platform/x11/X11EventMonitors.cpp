/*
 * Feeds pointer motion from one X11PointerStream to the global monitors, converting root pixels to
 * the core's points and remembering the last position on the way.
 */
#include "platform/x11/X11EventMonitors.h"

#include "platform/qt/QtScreenCoordinates.h"
#include "platform/x11/X11PointerStream.h"

namespace tavi {

X11EventMonitors::X11EventMonitors() = default;

// Defaulted here because destroying the unique_ptr needs X11PointerStream's full type.
X11EventMonitors::~X11EventMonitors() = default;

std::optional<MonitorToken> X11EventMonitors::addGlobalMonitor(std::uint64_t mask,
                                                               std::function<void(const Event&)> handler) {
    // Only motion can be watched globally; a mask without it is refused before a stream is made.
    if (!(mask & (EventMask::MouseMoved | EventMask::LeftMouseDragged))) return std::nullopt;
    // Made for the first global monitor and shared by later ones.
    if (!stream_) stream_ = std::make_unique<X11PointerStream>([this](int x, int y) { pointerMoved(x, y); });
    if (!stream_->isRunning()) return std::nullopt;
    return monitors_.addGlobal(std::move(handler));
}

std::optional<MonitorToken> X11EventMonitors::addLocalMonitor(
    std::uint64_t mask, std::function<std::optional<Event>(const Event&)> handler) {
    if (!(mask & EventMask::KeyDown)) return std::nullopt;
    return monitors_.addLocal(std::move(handler));
}

void X11EventMonitors::removeMonitor(MonitorToken token) { monitors_.remove(token); }

// The last position the stream reported: a round trip only before the first motion.
Point X11EventMonitors::mouseLocation() {
    if (!lastSeen_ && stream_) {
        // The answer is not stored, so each call asks the server until a motion arrives.
        if (auto root = stream_->queryPointer()) {
            const double ratio = QtScreenCoordinates::pixelRatio();
            return QtScreenCoordinates::toCore({root->x / ratio, root->y / ratio});
        }
    }
    // The origin stands in while no position is known.
    return lastSeen_.value_or(Point{});
}

void X11EventMonitors::pointerMoved(int rootX, int rootY) {
    const double ratio = QtScreenCoordinates::pixelRatio();
    // Stored before the handlers run, so mouseLocation agrees with the event they receive.
    lastSeen_ = QtScreenCoordinates::toCore({rootX / ratio, rootY / ratio});
    monitors_.pointerMoved(*lastSeen_);
}

}  // namespace tavi
