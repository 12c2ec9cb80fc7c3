/*
 * Passes the shell's pointer moves on in logical coordinates and remembers the latest one, so
 * location() needs to ask the shell only until a move has arrived.
 */
#include "platform/gnome/GnomePointerSource.h"

#include "platform/gnome/GnomeShell.h"
#include "platform/qt/QtScreenCoordinates.h"

namespace tavi {
namespace {

QPointF logical(int x, int y) {
    // With a ratio of 2, shell pixel (300, 100) becomes (150, 50).
    const double ratio = QtScreenCoordinates::pixelRatio();
    return {x / ratio, y / ratio};
}

}  // namespace

bool GnomePointerSource::start(std::function<void(QPointF)> onMove) {
    // The handler captures this, so stop() has to run before the source is destroyed if the shell
    // lives on.
    shell_->onPointerMoved = [this, onMove = std::move(onMove)](int x, int y) {
        lastSeen_ = logical(x, y);
        onMove(*lastSeen_);
    };
    return true;
}

void GnomePointerSource::stop() { shell_->onPointerMoved = nullptr; }

std::optional<QPointF> GnomePointerSource::location() {
    if (lastSeen_) return lastSeen_;
    if (auto position = shell_->pointerPosition()) return logical(position->x(), position->y());
    return std::nullopt;
}

}  // namespace tavi
