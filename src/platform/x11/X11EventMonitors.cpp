#include "platform/x11/X11EventMonitors.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <vector>

#include "platform/qt/QtKeyTranslation.h"
#include "platform/qt/QtScreenCoordinates.h"
#include "platform/x11/X11PointerStream.h"

namespace tavi {

X11EventMonitors::X11EventMonitors() = default;

X11EventMonitors::~X11EventMonitors() {
    if (filtering_) QCoreApplication::instance()->removeEventFilter(this);
}

std::optional<MonitorToken> X11EventMonitors::addGlobalMonitor(std::uint64_t mask,
                                                               std::function<void(const Event&)> handler) {
    if (!(mask & (EventMask::MouseMoved | EventMask::LeftMouseDragged))) return std::nullopt;
    if (!stream_) stream_ = std::make_unique<X11PointerStream>([this](int x, int y) { pointerMoved(x, y); });
    if (!stream_->isRunning()) return std::nullopt;
    const std::uint64_t id = nextId_++;
    global_[id] = std::move(handler);
    return MonitorToken{id};
}

std::optional<MonitorToken> X11EventMonitors::addLocalMonitor(
    std::uint64_t mask, std::function<std::optional<Event>(const Event&)> handler) {
    if (!(mask & EventMask::KeyDown)) return std::nullopt;
    if (!filtering_) {
        QCoreApplication::instance()->installEventFilter(this);
        filtering_ = true;
    }
    const std::uint64_t id = nextId_++;
    local_[id] = std::move(handler);
    return MonitorToken{id};
}

void X11EventMonitors::removeMonitor(MonitorToken token) {
    const auto id = static_cast<std::uint64_t>(token);
    global_.erase(id);
    local_.erase(id);
    if (local_.empty() && filtering_) {
        QCoreApplication::instance()->removeEventFilter(this);
        filtering_ = false;
    }
}

// The last position the stream reported: a round trip only before the first motion.
Point X11EventMonitors::mouseLocation() {
    if (!lastSeen_ && stream_) {
        if (auto root = stream_->queryPointer()) {
            const double ratio = QtScreenCoordinates::pixelRatio();
            return QtScreenCoordinates::toCore({root->x / ratio, root->y / ratio});
        }
    }
    return lastSeen_.value_or(Point{});
}

void X11EventMonitors::pointerMoved(int rootX, int rootY) {
    const double ratio = QtScreenCoordinates::pixelRatio();
    lastSeen_ = QtScreenCoordinates::toCore({rootX / ratio, rootY / ratio});
    const Event event{EventType::MouseMoved, *lastSeen_, -1, {}};
    if (global_.size() == 1) {
        global_.begin()->second(event);
        return;
    }
    std::vector<std::function<void(const Event&)>> handlers;
    for (auto& [id, handler] : global_) handlers.push_back(handler);
    for (auto& handler : handlers) handler(event);
}

// Each key press reaches the filter once per object on its way; take it at the window only.
bool X11EventMonitors::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWindowType()) return false;
    const Event key = coreKeyEvent(*static_cast<QKeyEvent*>(event));
    std::vector<std::function<std::optional<Event>(const Event&)>> handlers;
    for (auto& [id, handler] : local_) handlers.push_back(handler);
    for (auto& handler : handlers)
        if (!handler(key)) return true;
    return false;
}

}  // namespace tavi
