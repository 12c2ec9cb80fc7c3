// The sound output of a build without PulseAudio: the core asks it for an engine as it asks any,
// and gets one that declines to start, as a sound server that is not there would.
#include "platform/linux/NoSoundOutput.h"

#include <gtest/gtest.h>

namespace tavi {
namespace {

TEST(NoSoundOutput, TheEngineDeclinesToStartAndNeverPlays) {
    NoSoundOutput audio;
    auto engine = audio.createEngine(44100, 1);
    ASSERT_NE(engine, nullptr);
    EXPECT_FALSE(engine->start());
    auto buffer = std::make_shared<AudioBuffer>();
    buffer->frames.assign(441, 0.5f);
    engine->scheduleBuffer(buffer, true);
    engine->play();
    EXPECT_FALSE(engine->isRunning());
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_FALSE(engine->start());
}

}  // namespace
}  // namespace tavi
