#pragma once

#include <memory>

#include "platform/AudioBuffer.h"

namespace tavi {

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

}  // namespace tavi
