#include "platform/x11/X11KeyEvents.h"

namespace tavi {

std::unique_ptr<KeyEventSource> X11KeyEvents::createSource() { return nullptr; }

}  // namespace tavi
