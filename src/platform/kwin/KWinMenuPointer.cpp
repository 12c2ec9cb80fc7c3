/*
 * The returned function shares ownership of the script and reads the pointer afresh on each call.
 */
#include "platform/kwin/KWinMenuPointer.h"

#include <QCursor>

#include "platform/kwin/KWinScript.h"

namespace tavi {

std::function<QPoint()> kwinMenuPointer(std::shared_ptr<KWinScript> script) {
    return [script = std::move(script)] { return script->pointer().value_or(QCursor::pos()); };
}

}  // namespace tavi
