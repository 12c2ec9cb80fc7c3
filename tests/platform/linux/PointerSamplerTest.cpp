#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "platform/linux/PointerSampler.h"
#include "platform/sim/SimPlatform.h"
#include "shake/ShakeDetector.h"

namespace tavi {
namespace {

using Sample = PointerSampler::Sample;

// A mouse reporting at `hz`, each report `jitterMs` early or late at random, moving along `path`
// (x in pixels at a time in seconds) for `seconds`; the time of each report in milliseconds.
struct Mouse {
    double hz;
    double jitterMs = 0;
    std::function<double(double)> path;
    double seconds;

    struct Report {
        int x;
        std::uint64_t timeMs;
    };

    std::vector<Report> reports(std::uint32_t seed = 1) const {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> jitter(-jitterMs, jitterMs);
        std::vector<Report> out;
        const double period = 1000.0 / hz;
        std::uint64_t last = 0;
        for (int i = 1; i * period <= seconds * 1000; ++i) {
            const double ideal = 1000 + i * period;  // a clock that is not at zero
            auto time = static_cast<std::uint64_t>(std::llround(ideal + jitter(random)));
            if (time <= last) time = last + 1;
            last = time;
            out.push_back({static_cast<int>(std::lround(path((ideal - 1000) / 1000))), time});
        }
        return out;
    }
};

// A sample and when the stream handed it on.
struct Emitted {
    Sample sample;
    std::uint64_t atMs;
};

// The samples a stream gives, with each held-back position flushed when it falls due before the
// next report, as the stream owner's timer does.
std::vector<Emitted> emitted(const std::vector<Mouse::Report>& reports) {
    PointerSampler sampler;
    std::vector<Emitted> out;
    const auto flushIfDue = [&](std::uint64_t before) {
        if (auto due = sampler.heldBackDue(); due && *due < before)
            if (auto sample = sampler.flush(*due)) out.push_back({*sample, *due});
    };
    for (const auto& report : reports) {
        flushIfDue(report.timeMs);
        if (auto sample = sampler.add(report.x, 0, report.timeMs)) out.push_back({*sample, report.timeMs});
    }
    flushIfDue(UINT64_MAX);
    return out;
}

std::vector<Sample> sampled(const std::vector<Mouse::Report>& reports) {
    std::vector<Sample> out;
    for (const auto& each : emitted(reports)) out.push_back(each.sample);
    return out;
}

// Strokes of `width` px at `speed` px/s, alternating right and left, starting at x 500.
std::function<double(double)> zigzag(double width, double speed) {
    return [=](double t) {
        const double stroke = width / speed;
        const double phase = std::fmod(t, 2 * stroke);
        return 500 + (phase < stroke ? phase * speed : (2 * stroke - phase) * speed);
    };
}

TEST(PointerSampler, PassesEveryEventOfA125HzMouseWithJitter) {
    // Each report up to a millisecond early or late: 6 to 10 ms between reports.
    for (double jitter : {0.0, 0.5, 1.0}) {
        Mouse mouse{125, jitter, zigzag(72, 1500), 2};
        const auto reports = mouse.reports();
        const auto samples = sampled(reports);
        ASSERT_EQ(samples.size(), reports.size()) << "jitter " << jitter;
        for (std::size_t i = 0; i < reports.size(); ++i) {
            EXPECT_EQ(samples[i].x, reports[i].x);
            EXPECT_EQ(samples[i].timeMs, reports[i].timeMs);
        }
    }
}

TEST(PointerSampler, MergesAFastMouseIntoAboutA125HzStream) {
    for (double hz : {250.0, 500.0, 1000.0, 8000.0}) {
        Mouse mouse{hz, 0.3, zigzag(72, 1500), 2};
        const auto reports = mouse.reports();
        const auto out = emitted(reports);
        ASSERT_GE(out.size(), 2u);
        // At least 6 ms between hand-overs: no more than about 166 a second, and no fewer than a
        // 125 Hz mouse gives.
        for (std::size_t i = 1; i < out.size(); ++i)
            EXPECT_GE(out[i].atMs - out[i - 1].atMs, PointerSampler::minGapMs) << hz << " Hz";
        EXPECT_GE(out.size(), 2 * 125u - 2) << hz << " Hz";
        // Every sample is a position the mouse reported, the last one the last report.
        EXPECT_EQ(out.back().sample.timeMs, reports.back().timeMs) << hz << " Hz";
        EXPECT_LE(out.back().atMs - reports.back().timeMs, 8u) << hz << " Hz";
    }
}

TEST(PointerSampler, EachSampleCarriesTheLatestPositionAndTheLastOneArrivesAfterAStop) {
    PointerSampler sampler;
    EXPECT_EQ(sampler.add(10, 1, 100), (Sample{10, 1, 100}));
    EXPECT_EQ(sampler.add(11, 2, 101), std::nullopt);
    EXPECT_EQ(sampler.add(12, 3, 103), std::nullopt);
    EXPECT_EQ(sampler.heldBackDue(), 109u);
    // The pointer stopped at 12,3: the owner's timer hands it on when due.
    EXPECT_EQ(sampler.flush(109), (Sample{12, 3, 103}));
    EXPECT_EQ(sampler.heldBackDue(), std::nullopt);
    EXPECT_EQ(sampler.flush(200), std::nullopt);
    // Moving again: a gap since the flush passes the next position at once.
    EXPECT_EQ(sampler.add(20, 3, 300), (Sample{20, 3, 300}));
    // Times that go back start afresh rather than hold everything back.
    EXPECT_EQ(sampler.add(21, 3, 50), (Sample{21, 3, 50}));
}

// The gestures through the sampler and the shake detector on the virtual clock.
class SampledShakes : public ::testing::Test {
protected:
    int shakesOf(ShakeMode mode, const Mouse& mouse, std::uint32_t seed = 1) {
        SimPlatform sim;
        auto detector = std::make_shared<ShakeDetector>();
        int shakes = 0;
        detector->mode = mode;
        detector->onShake = [&] { ++shakes; };
        detector->start();
        sim.monitors.movePointer({500, 300});
        double clockMs = 1000;
        sim.queue.runFor(1.0);
        for (const auto& sample : sampled(mouse.reports(seed))) {
            sim.queue.runFor((sample.timeMs - clockMs) / 1000);
            clockMs = static_cast<double>(sample.timeMs);
            sim.monitors.movePointer({static_cast<double>(sample.x), 300});
        }
        sim.queue.runUntilIdle();
        return shakes;
    }
};

TEST_F(SampledShakes, TheSameQuickShakeOpensAtEveryRateInEveryMode) {
    // Six strokes of 72 px at 1,500 px/s.
    const double sixStrokes = 6 * 72 / 1500.0;
    for (ShakeMode mode : allShakeModes)
        for (double hz : {125.0, 250.0, 500.0, 1000.0})
            for (std::uint32_t seed : {1u, 2u, 3u})
                EXPECT_GE(shakesOf(mode, {hz, 0.5, zigzag(72, 1500), sixStrokes}, seed), 1)
                    << "mode " << rawValue(mode) << ", " << hz << " Hz, try " << seed;
}

TEST_F(SampledShakes, SlowOrSmallMovementCountsNoMoreThanWithA125HzMouse) {
    // Strokes too slow for the mode's least step at 125 Hz stay too slow at 1,000 Hz: samples are
    // 6 to 8 ms apart, as a 125 Hz mouse's events are, and steps never add up across samples.
    struct Row {
        ShakeMode mode;
        double speed;  // px/s
    };
    for (const Row& row : {Row{ShakeMode::sensitive, 100}, Row{ShakeMode::medium, 200}, Row{ShakeMode::firm, 200},
                           Row{ShakeMode::firm, 500}})
        for (double hz : {125.0, 1000.0})
            EXPECT_EQ(shakesOf(row.mode, {hz, 0.5, zigzag(36, row.speed), 3}), 0)
                << "mode " << rawValue(row.mode) << ", " << row.speed << " px/s at " << hz << " Hz";
    // Firm mode ignores 5 px steps every 8 ms, however the reports jitter: merging two of them
    // into one 10 px step would count.
    const auto fivePxSteps = [](double t) {
        const int step = static_cast<int>(t * 125) % 16;
        return 500.0 + 5 * (step < 8 ? step : 16 - step);
    };
    for (std::uint32_t seed = 1; seed <= 10; ++seed)
        EXPECT_EQ(shakesOf(ShakeMode::firm, {125, 1.0, fivePxSteps, 3}, seed), 0) << "try " << seed;
}

}  // namespace
}  // namespace tavi
