#include "platform/x11/X11WindowSystem.h"

#include "platform/x11/X11Windows.h"

namespace tavi {

// Without a connection there is nothing to compose either.
bool X11WindowSystem::compositorRunning() {
    auto windows = X11Windows::forApplication();
    return windows && windows->compositorRunning();
}

void X11WindowSystem::hearOnlyButtons(WId window) {
    if (auto windows = X11Windows::forApplication()) windows->selectOnlyButtonEvents(window);
}

}  // namespace tavi
