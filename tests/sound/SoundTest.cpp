/*
 * Checks the shared sound player against a simulated platform that records engine starts and
 * scheduled buffers. The fixture builds its SimPlatform before the test body, so a test's first
 * Sound::shared() call constructs the player for that platform. A failStart meant to affect the
 * start made at construction therefore has to be set before that call. Later calls on the same
 * platform return the same player, so its enabled flag carries over within a test.
 */
#include "sound/Sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/sim/SimPlatform.h"

namespace tavi {
namespace {

class SoundTest : public ::testing::Test {
protected:
    SimPlatform sim;
};

// Rounds to three significant digits, the precision the reference values are given in.
double threeDigits(double x) {
    // The logarithm of zero is minus infinity, so zero is handled apart.
    if (x == 0) return 0;
    // Leaves three digits before the decimal point: 0.1263 has a floored logarithm of -1, so the
    // scale is 1000 and 126.3 rounds to 126, giving 0.126.
    const double scale = std::pow(10.0, 2 - std::floor(std::log10(std::fabs(x))));
    return std::round(x * scale) / scale;
}

struct Reference {
    const char* name;
    std::size_t frames;
    double peak;
    double last;
};

TEST_F(SoundTest, BuffersMatchTheRecipe) {
    const Reference references[] = {
        {"tick", 661, 0.126, 0.00105},
        {"pick", 2646, 0.415, -0.000825},
        {"off", 1234, 0.119, 0.00109},
        {"open", 970, 0.117, -0.00172},
    };
    const auto& buffers = Sound::shared().buffers();
    ASSERT_EQ(buffers.size(), 4u);
    for (const Reference& ref : references) {
        SCOPED_TRACE(ref.name);
        ASSERT_TRUE(buffers.count(ref.name));
        const AudioBuffer& buffer = *buffers.at(ref.name);
        EXPECT_EQ(buffer.sampleRate, 44100);
        // Fatal on a mismatch, because front() and back() below are undefined on an empty vector.
        ASSERT_EQ(buffer.frames.size(), ref.frames);
        EXPECT_EQ(buffer.frames.front(), 0.0f);
        float peak = 0;
        for (float f : buffer.frames) peak = std::max(peak, std::fabs(f));
        EXPECT_DOUBLE_EQ(threeDigits(peak), ref.peak);
        EXPECT_DOUBLE_EQ(threeDigits(buffer.frames.back()), ref.last);
    }
}

TEST_F(SoundTest, StartsTheEngineOnceAtConstruction) {
    Sound::shared();
    Sound::shared();
    EXPECT_EQ(sim.sound.enginesCreated, 1);
    EXPECT_EQ(sim.sound.startAttempts, 1);
}

TEST_F(SoundTest, EachPlatformGetsItsOwnPlayer) {
    Sound& first = Sound::shared();
    first.enabled = false;
    {
        SimPlatform other;
        // While `other` exists it is the current platform, so this is a second player, unaffected
        // by the first one's enabled flag.
        Sound& second = Sound::shared();
        EXPECT_TRUE(second.enabled);
        second.play("tick");
        EXPECT_EQ(other.sound.scheduled.size(), 1u);
    }
    EXPECT_TRUE(sim.sound.scheduled.empty());
}

TEST_F(SoundTest, PlaysTheNamedBufferAtOnceInterruptingWhatPlays) {
    Sound& sound = Sound::shared();
    sound.play("pick");
    sim.queue.runFor(0.01);
    sound.play("tick");
    ASSERT_EQ(sim.sound.scheduled.size(), 2u);
    const auto& [pickTime, pick, pickInterrupts] = sim.sound.scheduled[0];
    const auto& [tickTime, tick, tickInterrupts] = sim.sound.scheduled[1];
    EXPECT_EQ(pick, sound.buffers().at("pick"));
    EXPECT_EQ(tick, sound.buffers().at("tick"));
    EXPECT_TRUE(pickInterrupts);
    EXPECT_TRUE(tickInterrupts);
    EXPECT_NEAR(tickTime - pickTime, 0.01, 1e-9);
    EXPECT_TRUE(sim.sound.playing);
}

TEST_F(SoundTest, IgnoredRequestsDoNotStartTheEngine) {
    sim.sound.failStart = true;
    // Construction makes the one start attempt counted below, and it fails. With the engine still
    // stopped, a start tried by an ignored request would raise the count to 2.
    Sound& sound = Sound::shared();
    sim.sound.failStart = false;
    sound.play("beep");
    sound.play("");
    sound.enabled = false;
    sound.play("tick");
    EXPECT_EQ(sim.sound.startAttempts, 1);
    EXPECT_TRUE(sim.sound.scheduled.empty());
    EXPECT_FALSE(sim.sound.playing);
}

TEST_F(SoundTest, FailedStartStaysSilentAndTheNextPlayRetries) {
    sim.sound.failStart = true;
    Sound& sound = Sound::shared();
    sound.play("open");
    // One attempt at construction and one by play, both failing.
    EXPECT_EQ(sim.sound.startAttempts, 2);
    EXPECT_TRUE(sim.sound.scheduled.empty());

    sim.sound.failStart = false;
    sound.play("open");
    EXPECT_EQ(sim.sound.startAttempts, 3);
    ASSERT_EQ(sim.sound.scheduled.size(), 1u);
    EXPECT_EQ(sim.sound.scheduled[0].buffer, sound.buffers().at("open"));
    EXPECT_TRUE(sim.sound.playing);

    sound.play("off");
    EXPECT_EQ(sim.sound.startAttempts, 3);
}

TEST_F(SoundTest, SwitchingOffAndOnKeepsBuffersAndPlayback) {
    Sound& sound = Sound::shared();
    const auto before = sound.buffers();
    // The copied map still points to the same buffers, so the samples are copied too; otherwise a
    // change made in place would show on both sides and go unnoticed.
    std::vector<float> pickFrames = before.at("pick")->frames;
    sound.enabled = false;
    sound.play("pick");
    EXPECT_TRUE(sim.sound.scheduled.empty());
    sound.enabled = true;
    sound.play("pick");
    ASSERT_EQ(sim.sound.scheduled.size(), 1u);
    EXPECT_EQ(sim.sound.scheduled[0].buffer, before.at("pick"));
    EXPECT_EQ(sound.buffers(), before);
    EXPECT_EQ(sound.buffers().at("pick")->frames, pickFrames);
}

}  // namespace
}  // namespace tavi
