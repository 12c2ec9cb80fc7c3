/*
 * Hands out engines that keep their state in the `SimAudio` that created them. Engines of one
 * owner therefore share its flags and log, and the owner must outlive them.
 */
#include "platform/sim/SimAudio.h"

namespace tavi {
namespace {

class SimAudioEngine : public AudioEngine {
public:
    SimAudioEngine(SimAudio& owner, MainQueue& clock) : owner_(owner), clock_(clock) {}

    bool start() override {
        ++owner_.startAttempts;
        // Read at each attempt, so clearing `failStart` lets a later start succeed.
        owner_.running = !owner_.failStart;
        return owner_.running;
    }
    bool isRunning() const override { return owner_.running; }
    void scheduleBuffer(std::shared_ptr<const AudioBuffer> buffer, bool interrupts) override {
        owner_.scheduled.push_back({clock_.now(), std::move(buffer), interrupts});
    }
    bool isPlaying() const override { return owner_.playing; }
    // Playing needs a running engine: before a successful start this leaves `playing` false.
    void play() override { owner_.playing = owner_.running; }

private:
    SimAudio& owner_;
    MainQueue& clock_;
};

}  // namespace

std::unique_ptr<AudioEngine> SimAudio::createEngine(double, int) {
    ++enginesCreated;
    return std::make_unique<SimAudioEngine>(*this, clock_);
}

}  // namespace tavi
