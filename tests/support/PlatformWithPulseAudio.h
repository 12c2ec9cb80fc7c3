#pragma once

#include "platform/pulse/PulseAudio.h"
#include "platform/sim/SimPlatform.h"

namespace tavi {

// The simulated platform, except that sound goes to the session's real sound server.
class PlatformWithPulseAudio : public SimPlatform {
public:
    Audio& audio() override { return pulse; }
    PulseAudio pulse;
};

}  // namespace tavi
