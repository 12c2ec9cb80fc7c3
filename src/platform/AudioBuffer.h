#pragma once

#include <vector>

namespace tavi {

// Mono 32-bit float PCM, filled once and then only read (also by the audio thread).
struct AudioBuffer {
    double sampleRate = 44100;
    std::vector<float> frames;
};

}  // namespace tavi
