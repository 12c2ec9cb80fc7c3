#pragma once

#include <string>
#include <vector>

#include "platform/sim/SimPlatform.h"
#include "sound/Sound.h"

namespace tavi {

// The names of the sounds the simulated platform was asked to play, in order.
inline std::vector<std::string> soundsPlayed(const SimPlatform& sim) {
    std::vector<std::string> names;
    for (const auto& scheduled : sim.sound.scheduled)
        for (const auto& [name, buffer] : Sound::shared().buffers())
            if (buffer == scheduled.buffer) names.push_back(name);
    return names;
}

}  // namespace tavi
