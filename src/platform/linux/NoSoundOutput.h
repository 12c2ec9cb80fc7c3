#pragma once

#include "platform/Audio.h"

namespace tavi {

// Sound output for a build without a sound server's client library: an engine that never starts,
// so the agent is silent as it is where no sound server runs.
class NoSoundOutput : public Audio {
public:
    std::unique_ptr<AudioEngine> createEngine(double, int) override { return std::make_unique<Engine>(); }

private:
    class Engine : public AudioEngine {
    public:
        bool start() override { return false; }
        bool isRunning() const override { return false; }
        void scheduleBuffer(std::shared_ptr<const AudioBuffer>, bool) override {}
        bool isPlaying() const override { return false; }
        void play() override {}
    };
};

}  // namespace tavi
