#include "sound/Sound.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

#include "platform/Platform.h"

namespace tavi {
namespace {

constexpr double sampleRate = 44100.0;

struct Partial {
    double frequency;
    double weight;
};

struct ClickRecipe {
    const char* name;
    int frames;
    std::vector<Partial> partials;
    double decay;
    double amplitude;
};

// A short linear attack into an exponential decay; no fade-out, the envelope is down to a few
// percent when the buffer ends. Computed in double, stored as float.
std::shared_ptr<const AudioBuffer> synthesize(const ClickRecipe& recipe) {
    auto buffer = std::make_shared<AudioBuffer>();
    buffer->sampleRate = sampleRate;
    buffer->frames.resize(recipe.frames);
    for (int i = 0; i < recipe.frames; ++i) {
        const double t = i / sampleRate;
        const double attack = std::min(t / 0.0008, 1.0);
        const double envelope = std::exp(-recipe.decay * t) * attack;
        double wave = 0;
        for (const Partial& p : recipe.partials) wave += p.weight * std::sin(2 * std::numbers::pi * p.frequency * t);
        buffer->frames[i] = static_cast<float>(wave * envelope * recipe.amplitude);
    }
    return buffer;
}

}  // namespace

Sound& Sound::shared() {
    // Re-made when a new platform is installed, so each test gets a player on its own platform.
    static std::mutex mutex;
    static std::unique_ptr<Sound> instance;
    static unsigned generation = 0;
    std::lock_guard lock(mutex);
    if (!instance || generation != platformGeneration()) {
        instance.reset();
        instance.reset(new Sound());
        generation = platformGeneration();
    }
    return *instance;
}

Sound::Sound() : engine_(platform().audio().createEngine(sampleRate, 1)) {
    const ClickRecipe recipes[] = {
        {"tick", 661, {{2100, 1}}, 280, 0.16},
        {"pick", 2646, {{760, 1}, {1520, 0.5}}, 55, 0.34},
        {"off", 1234, {{480, 1}}, 150, 0.15},
        {"open", 970, {{1400, 1}}, 200, 0.14},
    };
    for (const ClickRecipe& recipe : recipes) buffers_.emplace(recipe.name, synthesize(recipe));
    engine_->start();
}

void Sound::play(const std::string& name) {
    if (!enabled) return;
    const auto found = buffers_.find(name);
    if (found == buffers_.end()) return;
    // A failed start stays silent; the next request tries again.
    if (!engine_->isRunning() && !engine_->start()) return;
    engine_->scheduleBuffer(found->second, true);
    if (!engine_->isPlaying()) engine_->play();
}

}  // namespace tavi
