#include "platform/pulse/PulseAudio.h"

#include "platform/pulse/PulseAudioEngine.h"

namespace tavi {

// Click buffers are mono, so the stream is too.
std::unique_ptr<AudioEngine> PulseAudio::createEngine(double sampleRate, int) {
    return std::make_unique<PulseAudioEngine>(sampleRate);
}

}  // namespace tavi
