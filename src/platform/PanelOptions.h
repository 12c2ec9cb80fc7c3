#pragma once

namespace tavi {

// How a borderless overlay panel behaves.
struct PanelOptions {
    bool floating = true;
    int level = 101;  // the pop-up-menu level: above ordinary and floating windows
    bool clearBackground = true;
    bool opaque = false;
    bool hasShadow = true;
    bool hidesOnDeactivate = false;
    bool acceptsMouseMovedEvents = true;
    bool canJoinAllSpaces = true;
    bool ignoresCycle = true;
    bool fullScreenAuxiliary = true;
    bool canBecomeKey = true;
    bool canBecomeMain = false;
};

}  // namespace tavi
