#include "platform/kwin/KWinMenuPointer.h"

#include <QCursor>

#include "platform/kwin/KWinScript.h"
#include "platform/qt/QtScreenCoordinates.h"

namespace tavi {

std::function<QPoint()> kwinMenuPointer(std::shared_ptr<KWinScript> script) {
    return [script = std::move(script)] {
        // KWin's logical point, in Qt's points on XWayland (twice as many where KWin leaves it
        // unscaled at scale 2).
        if (const auto pointer = script->pointer())
            return QtScreenCoordinates::fromCompositor(QPointF(*pointer)).toPoint();
        return QCursor::pos();
    };
}

}  // namespace tavi
