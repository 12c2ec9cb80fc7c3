#include "platform/sim/SimAudio.h"

namespace tavi {
namespace {

class SimAudioEngine : public AudioEngine {
public:
    SimAudioEngine(SimAudio& owner, MainQueue& clock) : owner_(owner), clock_(clock) {}

    bool start() override {
        ++owner_.startAttempts;
        running_ = !owner_.failStart;
        return running_;
    }
    bool isRunning() const override { return running_; }
    void scheduleBuffer(std::shared_ptr<const AudioBuffer> buffer, bool interrupts) override {
        owner_.scheduled.push_back({clock_.now(), std::move(buffer), interrupts});
    }
    bool isPlaying() const override { return playing_; }
    void play() override { playing_ = running_; }

private:
    SimAudio& owner_;
    MainQueue& clock_;
    bool running_ = false;
    bool playing_ = false;
};

}  // namespace

std::unique_ptr<AudioEngine> SimAudio::createEngine(double, int) {
    ++enginesCreated;
    return std::make_unique<SimAudioEngine>(*this, clock_);
}

}  // namespace tavi
