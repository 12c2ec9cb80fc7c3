#pragma once

#include <QPoint>
#include <QPointF>
#include <functional>
#include <optional>

namespace tavi {

// Where a session learns of the pointer: the X server's recording, the GNOME Shell extension,
// the KWin script. Positions are global logical pixels, top-left origin: the compositor's on a
// Wayland session, which are Qt's own except on an XWayland the compositor leaves unscaled (see
// QtScreenCoordinates).
class PointerSource {
public:
    virtual ~PointerSource() = default;

    // Starts reporting each move to `onMove`; false when the session cannot tell them.
    virtual bool start(std::function<void(QPointF)> onMove) = 0;
    virtual void stop() = 0;
    // Where the pointer is now, as far as the session can tell.
    virtual std::optional<QPointF> location() = 0;
};

// Where a menu opens at the pointer, in Qt's global coordinates: the source's location (the
// session's idea of the pointer: XWayland's stops where the pointer last left an X11 window), or
// Qt's before it has one.
QPoint menuPointOf(PointerSource& pointer);

}  // namespace tavi
