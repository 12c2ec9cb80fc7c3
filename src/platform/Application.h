#pragma once

namespace tavi {

// The agent's own application object.
class Application {
public:
    virtual ~Application() = default;

    // A tray-only agent: no taskbar entry and no application menu.
    virtual void setAccessoryActivationPolicy() = 0;
    // Takes key focus so the agent's panel receives keys; `deactivate` gives it back.
    virtual void activateIgnoringOtherApps() = 0;
    virtual void deactivate() = 0;
    virtual void terminate() = 0;
};

}  // namespace tavi
