/*
 * Declares the Audio implementation whose engines play through PulseAudio.
 */
#pragma once

#include "platform/Audio.h"

namespace tavi {

class PulseAudio : public Audio {
public:
    std::unique_ptr<AudioEngine> createEngine(double sampleRate, int channels) override;
};

}  // namespace tavi
