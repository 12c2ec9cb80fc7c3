/*
 * Supplies an audio engine that stays silent: start returns false, scheduled buffers are dropped,
 * and both arguments of createEngine are ignored.
 */
#include "platform/qt/PulseAudio.h"

namespace tavi {
namespace {

class SilentEngine : public AudioEngine {
public:
    bool start() override { return false; }
    bool isRunning() const override { return false; }
    void scheduleBuffer(std::shared_ptr<const AudioBuffer>, bool) override {}
    bool isPlaying() const override { return false; }
    void play() override {}
};

}  // namespace

std::unique_ptr<AudioEngine> PulseAudio::createEngine(double, int) { return std::make_unique<SilentEngine>(); }

}  // namespace tavi
