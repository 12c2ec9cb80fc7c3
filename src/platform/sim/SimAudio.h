#pragma once

#include <memory>
#include <vector>

#include "platform/Audio.h"
#include "platform/MainQueue.h"

namespace tavi {

// An audio engine that records what it was asked to play, on the virtual clock.
class SimAudio : public Audio {
public:
    explicit SimAudio(MainQueue& clock) : clock_(clock) {}

    struct Scheduled {
        TimePoint time;
        std::shared_ptr<const AudioBuffer> buffer;
        bool interrupts;
    };

    std::unique_ptr<AudioEngine> createEngine(double sampleRate, int channels) override;

    bool failStart = false;
    // The state of the engine last created: output started, player playing.
    bool running = false;
    bool playing = false;
    int enginesCreated = 0;
    int startAttempts = 0;
    std::vector<Scheduled> scheduled;

private:
    MainQueue& clock_;
};

}  // namespace tavi
