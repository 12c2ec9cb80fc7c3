#pragma once

#include "platform/Audio.h"

namespace tavi {

// The PulseAudio backend. Implemented:
//  - the click sounds, played into one long-lived stream of a PulseAudio server or PipeWire's
//    PulseAudio service, on libpulse's own thread (PulseAudioEngine).
// Missing:
//  - nothing else: a missing or frozen server only leaves the agent quiet.
class PulseAudio : public Audio {
public:
    std::unique_ptr<AudioEngine> createEngine(double sampleRate, int channels) override;
};

}  // namespace tavi
