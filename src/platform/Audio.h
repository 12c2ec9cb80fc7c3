#pragma once

#include <memory>
#include <vector>

// Sound output: an engine with one player of PCM buffers.

namespace tavi {

// Mono 32-bit float PCM, filled once and then only read (also by the audio thread).
struct AudioBuffer {
    double sampleRate = 44100;
    std::vector<float> frames;
};

// An output engine with one player. None of its calls may block the main thread.
class AudioEngine {
public:
    virtual ~AudioEngine() = default;

    // Tries to start the output; false, quietly, when it cannot.
    virtual bool start() = 0;
    virtual bool isRunning() const = 0;
    // Queues the buffer to play as soon as possible; `interrupts` cuts off what is playing.
    // The buffer must stay alive and unchanged while the engine exists.
    virtual void scheduleBuffer(std::shared_ptr<const AudioBuffer> buffer, bool interrupts) = 0;
    virtual bool isPlaying() const = 0;
    virtual void play() = 0;
};

class Audio {
public:
    virtual ~Audio() = default;
    virtual std::unique_ptr<AudioEngine> createEngine(double sampleRate, int channels) = 0;
};

}  // namespace tavi
