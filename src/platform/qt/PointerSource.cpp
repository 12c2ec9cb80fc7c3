/*
 * Gives the pointer's position as a Qt point, asking QCursor only when the source has none.
 */
#include "platform/qt/PointerSource.h"

#include <QCursor>

#include "platform/qt/QtScreenCoordinates.h"

namespace tavi {

QPoint menuPointOf(PointerSource& pointer) {
    if (const auto location = pointer.location()) return QtScreenCoordinates::fromCompositor(*location).toPoint();
    return QCursor::pos();
}

}  // namespace tavi
