/*
 * Declares the application-level controls; under Qt, activating and deactivating need no work.
 */
#pragma once

#include "platform/DesktopServices.h"

namespace tavi {

class QtApplication : public Application {
public:
    void setAccessoryActivationPolicy() override;
    void activateIgnoringOtherApps() override;
    void deactivate() override;
    void terminate() override;
};

}  // namespace tavi
