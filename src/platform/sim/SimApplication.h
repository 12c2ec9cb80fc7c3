/*
 * Logs each request as a word in `calls` and mirrors activation and termination in two flags, so
 * both the order and the resulting state can be checked.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/DesktopServices.h"

namespace tavi {

// Records what the core asked of the application object, in order.
class SimApplication : public Application {
public:
    void setAccessoryActivationPolicy() override { calls.push_back("accessory"); }
    void activateIgnoringOtherApps() override {
        calls.push_back("activate");
        active = true;
    }
    void deactivate() override {
        calls.push_back("deactivate");
        active = false;
    }
    void terminate() override {
        calls.push_back("terminate");
        // Only the flag changes: control returns to the caller, and later calls are still logged.
        terminated = true;
    }

    std::vector<std::string> calls;
    bool active = false;
    bool terminated = false;
};

}  // namespace tavi
