#pragma once

#include <memory>

#include "platform/AudioEngine.h"

namespace tavi {

class Audio {
public:
    virtual ~Audio() = default;
    virtual std::unique_ptr<AudioEngine> createEngine(double sampleRate, int channels) = 0;
};

}  // namespace tavi
