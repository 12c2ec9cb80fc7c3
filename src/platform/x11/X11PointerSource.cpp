#include "platform/x11/X11PointerSource.h"

#include "platform/qt/QtScreenCoordinates.h"
#include "platform/x11/X11PointerStream.h"

namespace tavi {
namespace {

QPointF logical(int rootX, int rootY) {
    const double ratio = QtScreenCoordinates::pixelRatio();
    return {rootX / ratio, rootY / ratio};
}

}  // namespace

X11PointerSource::X11PointerSource() = default;

X11PointerSource::~X11PointerSource() = default;

bool X11PointerSource::start(std::function<void(QPointF)> onMove) {
    onMove_ = std::move(onMove);
    stream_ = std::make_unique<X11PointerStream>([this](int x, int y) {
        lastSeen_ = logical(x, y);
        onMove_(*lastSeen_);
    });
    if (stream_->isRunning()) return true;
    stream_.reset();
    return false;
}

void X11PointerSource::stop() { stream_.reset(); }

// Moves over our own windows never reach the handler, but they are where the pointer is: the
// stream's latest recorded position counts them.
std::optional<QPointF> X11PointerSource::location() {
    if (!stream_) return lastSeen_;
    if (auto latest = stream_->latestPosition()) return logical(int(latest->x), int(latest->y));
    if (auto root = stream_->queryPointer()) return logical(int(root->x), int(root->y));
    return std::nullopt;
}

}  // namespace tavi
