/*
 * Turns a Qt key press into a core event; keys other than Escape and V get code -1.
 */
#include "platform/qt/QtKeyTranslation.h"

#include "platform/Events.h"

namespace tavi {

Event coreKeyEvent(const QKeyEvent& event) {
    int code = -1;
    if (event.key() == Qt::Key_Escape) code = KeyCode::Escape;
    else if (event.key() == Qt::Key_V) code = KeyCode::V;
    return {EventType::KeyDown, {}, code, event.text().toStdString()};
}

}  // namespace tavi
