/*
 * Plays sounds and looks at what reaches the sink through SinkMonitor. The fixture's tests go
 * through Sound::shared and measure pitch and length; the others drive PulseAudioEngine directly
 * against a server stopped by signals, a sink that does not exist or a server that is not there.
 * In those, single calls are timed against one limit. Where a recording must leave out earlier
 * sound, the monitor's frame position is taken just before playing.
 */
#include "platform/pulse/PulseAudioEngine.h"

#include "support/SinkMonitor.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <thread>

#include "sound/Sound.h"
#include "support/PlatformWithPulseAudio.h"

namespace tavi {
namespace {

using namespace std::chrono_literals;

// Far beyond anything a non-blocking call takes, far below a hang.
constexpr double promptly = 0.5;
// Well under the 0.2 peak of the test tone, so only its edges and zero crossings fall below it.
constexpr float loud = 0.005f;
// 60 ms at 44100 frames a second.
constexpr std::size_t pickFrames = 2646;

template <typename F> double secondsOf(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A half-open range of frames: end is one past the last loud one.
struct LoudSpan {
    std::size_t first = 0;
    std::size_t end = 0;
    std::size_t length() const { return end - first; }
};

LoudSpan loudSpan(const std::vector<float>& samples) {
    auto isLoud = [](float x) { return std::fabs(x) > loud; };
    const auto first = std::find_if(samples.begin(), samples.end(), isLoud);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), isLoud);
    // Must come before the positions are computed: with nothing loud, first would be the sample
    // count and end 0, and the unsigned length would wrap to a huge number.
    if (first == samples.end()) return {};
    // The distance from last to rend is already one past its index: with ten samples and the last
    // loud one at index 6, it is 7.
    return {static_cast<std::size_t>(first - samples.begin()), static_cast<std::size_t>(samples.rend() - last)};
}

// Correlates the samples with a cosine and a sine at each whole frequency from 100 to 5000 Hz and
// keeps the one with the greatest power. The work grows with the number of samples times 4901, so
// pass short pieces. Silence gives 100, since zero power still beats the starting -1.
double strongestFrequency(const std::vector<float>& samples) {
    double best = 0, bestPower = -1;
    for (double f = 100; f <= 5000; f += 1) {
        double re = 0, im = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double phase = 2 * std::numbers::pi * f * static_cast<double>(i) / SinkMonitor::rate;
            re += samples[i] * std::cos(phase);
            im += samples[i] * std::sin(phase);
        }
        if (re * re + im * im > bestPower) bestPower = re * re + im * im, best = f;
    }
    return best;
}

// Waits until the engine has played something audible.
bool heard(SinkMonitor& monitor, std::size_t from) {
    const auto samples = monitor.record(from, 0.6);
    return loudSpan(samples).length() > 0;
}

class PulseAudioSoundTest : public ::testing::Test {
protected:
    // Members are built in this order, so the monitor exists before the platform and outlives it.
    SinkMonitor monitor;
    PlatformWithPulseAudio desktop;
};

TEST_F(PulseAudioSoundTest, PickSoundsAt760Hertz) {
    const std::size_t from = monitor.frames();
    Sound::shared().play("pick");
    const auto samples = monitor.record(from, 0.5);
    const LoudSpan span = loudSpan(samples);
    // Stops the test here, since a pitch taken from a missing or very short span would mean
    // nothing.
    ASSERT_GT(span.length(), pickFrames / 2);
    EXPECT_LE(span.length(), pickFrames);
    const std::vector<float> tone(samples.begin() + span.first, samples.begin() + span.end);
    EXPECT_NEAR(strongestFrequency(tone), 760, 760 * 0.02);
}

TEST_F(PulseAudioSoundTest, SecondRequestCutsTheFirstOff) {
    Sound& sound = Sound::shared();
    sound.play("tick");
    // Hearing the tick first makes sure that sound already flows, so the start-up of playback does
    // not blur the measured pair.
    ASSERT_TRUE(heard(monitor, 0));

    const std::size_t from = monitor.frames();
    sound.play("pick");
    std::this_thread::sleep_for(10ms);
    // 10 ms are 441 frames. A second pick that cuts the first off ends near 441 + 2646 = 3087
    // frames, while one queued behind it would reach about 5292, the upper limit below.
    sound.play("pick");
    const LoudSpan span = loudSpan(monitor.record(from, 0.5));
    EXPECT_GE(span.length(), pickFrames * 9 / 10);
    EXPECT_LT(span.length(), 2 * pickFrames);
    RecordProperty("pick_then_pick_ms", std::to_string(span.length() * 1000 / 44100));
}

// Stops the session's sound server for the life of the object.
class FrozenServer {
public:
    // A stopped process keeps its sockets open but answers nothing, which is how a hang looks to a
    // client. The variable must be set, so the tests assert it before they create this object.
    FrozenServer() : pid_(std::atoi(std::getenv("TAVI_PULSE_PID"))) { kill(pid_, SIGSTOP); }
    // Continuing a server that already runs does nothing, so an earlier call to thaw does no harm.
    ~FrozenServer() { thaw(); }
    void thaw() { kill(pid_, SIGCONT); }

private:
    pid_t pid_;
};

std::shared_ptr<const AudioBuffer> tone(double seconds) {
    auto buffer = std::make_shared<AudioBuffer>();
    for (int i = 0; i < seconds * 44100; ++i)
        buffer->frames.push_back(0.2f * std::sin(2 * std::numbers::pi * 440 * i / 44100));
    return buffer;
}

// A failed start drops the sound, so each later call is also a new attempt to connect.
void playLikeSound(AudioEngine& engine, const std::shared_ptr<const AudioBuffer>& buffer) {
    if (!engine.isRunning() && !engine.start()) return;
    engine.scheduleBuffer(buffer, true);
    if (!engine.isPlaying()) engine.play();
}

TEST(PulseAudioEngineTest, FrozenServerNeverBlocksAndTheEngineRecovers) {
    ASSERT_NE(std::getenv("TAVI_PULSE_PID"), nullptr);
    SinkMonitor monitor;
    const auto click = tone(0.02);
    auto engine = std::make_unique<PulseAudioEngine>(44100);
    engine->start();
    playLikeSound(*engine, click);
    ASSERT_TRUE(heard(monitor, 0));

    // Declared after the monitor and the engine, so it is destroyed first and the server runs
    // again before they are torn down, even when an assertion ends the test early.
    FrozenServer frozen;
    double slowest = 0;
    for (int i = 0; i < 150; ++i) {
        // Keeps the worst single call, so one that blocks cannot hide among 150 fast ones.
        slowest = std::max(slowest, secondsOf([&] { playLikeSound(*engine, click); }));
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_LT(slowest, promptly);

    // The temporary engine is both built and destroyed inside the timed call, so its destructor
    // must not wait for the stopped server either.
    EXPECT_LT(secondsOf([] {
                  PulseAudioEngine another(44100);
                  another.start();
                  another.scheduleBuffer(tone(0.02), true);
                  another.play();
              }),
              promptly);

    frozen.thaw();
    // The null sink catches up on the time it was stopped with a burst of silence.
    std::this_thread::sleep_for(500ms);
    // Taken after the pause, so that the recording starts behind the burst.
    const std::size_t from = monitor.frames();
    playLikeSound(*engine, click);
    EXPECT_TRUE(heard(monitor, from)) << "the engine reconnects";
    RecordProperty("slowest_play_while_frozen_us", std::to_string(static_cast<int>(slowest * 1e6)));
}

TEST(PulseAudioEngineTest, EngineOnAFrozenServerIsDestroyedPromptly) {
    ASSERT_NE(std::getenv("TAVI_PULSE_PID"), nullptr);
    auto engine = std::make_unique<PulseAudioEngine>(44100);
    engine->start();
    std::this_thread::sleep_for(200ms);
    FrozenServer frozen;
    playLikeSound(*engine, tone(0.02));
    // Resets the engine while the server is still stopped; leaving it to the end of the scope
    // would destroy it only after the thaw.
    EXPECT_LT(secondsOf([&] { engine.reset(); }), promptly);
}

// Sets an environment variable libpulse reads for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        // Copied before setenv, which may invalidate the pointer from getenv. The name is kept
        // only as a pointer and must outlive the object, as a literal does.
        if (const char* old = std::getenv(name)) saved_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnvironment() {
        if (saved_.empty()) {
            unsetenv(name_);
        } else {
            setenv(name_, saved_.c_str(), 1);
        }
    }

private:
    const char* name_;
    std::string saved_;
};

TEST(PulseAudioEngineTest, WithoutADeviceStaysQuiet) {
    // Built before the variable changes, so the monitor is set up with the session's own settings
    // and only the engine meets the missing sink.
    SinkMonitor monitor;
    ScopedEnvironment noDevice("PULSE_SINK", "tavi_no_such_sink");
    PulseAudioEngine engine(44100);
    const auto click = tone(0.02);
    const std::size_t from = monitor.frames();
    double slowest = 0;
    for (int i = 0; i < 20; ++i) {
        slowest = std::max(slowest, secondsOf([&] { playLikeSound(engine, click); }));
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_LT(slowest, promptly);
    EXPECT_FALSE(heard(monitor, from));
}

TEST(PulseAudioEngineTest, WithoutAServerStaysQuietAndKeepsTrying) {
    ScopedEnvironment noServer("PULSE_SERVER", "unix:/nonexistent/tavi-test/native");
    PulseAudioEngine engine(44100);
    const auto click = tone(0.02);
    double slowest = 0;
    for (int i = 0; i < 20; ++i) {
        slowest = std::max(slowest, secondsOf([&] { playLikeSound(engine, click); }));
        std::this_thread::sleep_for(5ms);
    }
    // No attempt may leave the engine claiming to run.
    EXPECT_FALSE(engine.isRunning());
    EXPECT_LT(slowest, promptly);
}

}  // namespace
}  // namespace tavi
