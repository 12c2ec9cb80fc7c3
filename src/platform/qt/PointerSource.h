#pragma once

#include <QPointF>
#include <functional>
#include <optional>

namespace tavi {

// Where a session learns of the pointer: the X server's recording, the GNOME Shell extension,
// the KWin script. Positions are Qt's global logical pixels, top-left origin.
class PointerSource {
public:
    virtual ~PointerSource() = default;

    // Starts reporting each move to `onMove`; false when the session cannot tell them.
    virtual bool start(std::function<void(QPointF)> onMove) = 0;
    virtual void stop() = 0;
    // Where the pointer is now, as far as the session can tell.
    virtual std::optional<QPointF> location() = 0;
};

}  // namespace tavi
