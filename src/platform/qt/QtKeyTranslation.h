#pragma once

#include <QKeyEvent>

#include "platform/Events.h"

namespace tavi {

// A Qt key press in the core's terms: its virtual key code (KeyCode) and its text.
Event coreKeyEvent(const QKeyEvent& event);

}  // namespace tavi
