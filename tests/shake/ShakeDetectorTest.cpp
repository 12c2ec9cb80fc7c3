#include <gtest/gtest.h>

#include <memory>

#include "platform/sim/SimPlatform.h"
#include "shake/ShakeDetector.h"

namespace tavi {
namespace {

class ShakeDetectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        detector->onShake = [this] { ++shakes; };
        detector->start();
    }

    // Moves the pointer to x (y unchanged) after `dt` seconds of virtual time.
    void moveTo(double x, double dt = 0.01) {
        sim.queue.runFor(dt);
        sim.monitors.movePointer({x, sim.monitors.pointer.y});
    }

    // Strokes of `width` points alternating right and left (continuing the alternation across
    // calls), `gap` seconds apart, each made of one event; then queued callbacks run.
    void strokes(int count, double width = 40, double gap = 0.05) {
        for (int i = 0; i < count; ++i) {
            moveTo(sim.monitors.pointer.x + (nextRight ? width : -width), gap);
            nextRight = !nextRight;
        }
        sim.queue.runUntilIdle();
    }

    SimPlatform sim;
    std::shared_ptr<ShakeDetector> detector = std::make_shared<ShakeDetector>();
    int shakes = 0;
    bool nextRight = true;
};

TEST_F(ShakeDetectorTest, AFreshDetectorWatchesInMediumMode) {
    EXPECT_TRUE(detector->monitor.has_value());
    strokes(3);  // two reversals: medium needs three
    EXPECT_EQ(shakes, 0);
    strokes(1);
    EXPECT_EQ(shakes, 1);
}

TEST(ShakeModeTest, RawValuesAndThresholds) {
    struct Row {
        ShakeMode mode;
        std::int64_t raw;
        double minStep;
        std::size_t reversals;
        const char* title;
    };
    const Row rows[] = {
        {ShakeMode::sensitive, 0, 2.0, 2, "ไว (สะบัดเบาๆ)"},
        {ShakeMode::medium, 1, 3.0, 3, "กลาง"},
        {ShakeMode::firm, 2, 6.0, 4, "หนืด (กันเด้งเอง)"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(rawValue(row.mode), row.raw);
        EXPECT_EQ(shakeModeFromRaw(row.raw), row.mode);
        EXPECT_EQ(minStep(row.mode), row.minStep);
        EXPECT_EQ(reversalsNeeded(row.mode), row.reversals);
        EXPECT_EQ(title(row.mode), row.title);
    }
    for (std::int64_t raw : {std::int64_t{-1}, std::int64_t{3}, std::int64_t{5}, INT64_MIN})
        EXPECT_FALSE(shakeModeFromRaw(raw)) << raw;
    EXPECT_EQ(allShakeModes[0], ShakeMode::sensitive);
    EXPECT_EQ(allShakeModes[2], ShakeMode::firm);
}

// Each mode fires on exactly its number of strokes (reversals + 1) and not one fewer.
TEST_F(ShakeDetectorTest, EachModeNeedsItsStrokeCount) {
    for (ShakeMode mode : allShakeModes) {
        auto d = std::make_shared<ShakeDetector>();
        int fired = 0;
        d->onShake = [&] { ++fired; };
        d->mode = mode;
        d->start();
        nextRight = true;
        const int needed = static_cast<int>(reversalsNeeded(mode)) + 1;
        strokes(needed - 1);
        EXPECT_EQ(fired, 0) << "mode " << rawValue(mode);
        strokes(1);
        EXPECT_EQ(fired, 1) << "mode " << rawValue(mode);
    }
}

TEST_F(ShakeDetectorTest, StepsOfExactlyTheLeastStepCountAndJustBelowDoNot) {
    struct Case {
        double step;
        int expected;
    };
    for (Case c : {Case{6.0, 1}, Case{5.99, 0}}) {
        SimPlatform fresh;
        auto d = std::make_shared<ShakeDetector>();
        int fired = 0;
        d->onShake = [&] { ++fired; };
        d->mode = ShakeMode::firm;  // least step 6, four reversals
        d->start();
        double x = 300;
        fresh.monitors.movePointer({x, 0});
        for (int i = 0; i < 5; ++i) {
            fresh.queue.runFor(0.02);
            x += i % 2 ? -c.step : c.step;
            fresh.monitors.movePointer({x, 0});
        }
        fresh.queue.runUntilIdle();
        EXPECT_EQ(fired, c.expected) << "steps of " << c.step;
    }
}

TEST_F(ShakeDetectorTest, TheFirstMoveCountsFromTheLeftEdge) {
    detector->mode = ShakeMode::sensitive;  // two reversals
    // The first move is measured from x 0: rightwards, so two strokes back and forth make a shake.
    moveTo(300);
    moveTo(250);
    EXPECT_EQ(shakes, 0);
    moveTo(300);
    sim.queue.runUntilIdle();
    EXPECT_EQ(shakes, 1);
}

// Moves handled together after a hold-up of the main thread each count where they were made,
// not where the pointer has got to since.
TEST_F(ShakeDetectorTest, MovesHandledLateCountAtTheirOwnPositions) {
    moveTo(100);  // rightwards from 0
    sim.queue.runFor(0.05);
    sim.monitors.deliverLateMoves({{60, 0}, {100, 0}, {60, 0}});  // three reversals, all medium needs
    sim.queue.runUntilIdle();
    EXPECT_EQ(shakes, 1);
}

TEST_F(ShakeDetectorTest, JitterBelowMinStepNeverAddsUp) {
    detector->mode = ShakeMode::sensitive;
    for (int i = 0; i < 200; ++i) moveTo(100 + (i % 2 ? 1.9 : 0), 0.005);
    sim.queue.runUntilIdle();
    EXPECT_EQ(shakes, 0);
}

TEST_F(ShakeDetectorTest, AfterAPauseStepsCountFromTheLastPositionSeenBeforeIt) {
    moveTo(100);  // rightwards from 0
    detector->paused = true;
    moveTo(400);
    moveTo(10);
    detector->paused = false;
    // From 100, not 10: leftwards, the first of the three reversals medium needs.
    moveTo(50);
    moveTo(100);
    moveTo(50);
    sim.queue.runUntilIdle();
    EXPECT_EQ(shakes, 1);
}

TEST_F(ShakeDetectorTest, PausedStrokesNeverFire) {
    detector->mode = ShakeMode::sensitive;
    detector->paused = true;
    strokes(10);
    EXPECT_EQ(shakes, 0);
}

TEST_F(ShakeDetectorTest, ReversalsOlderThanHalfASecondDropOut) {
    detector->mode = ShakeMode::sensitive;
    struct Case {
        double gap;
        int expected;
    };
    // Strokes right, left, right: the second reversal comes `gap` after the first.
    for (Case c : {Case{0.5, 1}, Case{0.6, 0}}) {
        auto d = std::make_shared<ShakeDetector>();
        int fired = 0;
        d->onShake = [&] { ++fired; };
        d->mode = ShakeMode::sensitive;
        d->start();
        moveTo(sim.monitors.pointer.x + 50);
        moveTo(sim.monitors.pointer.x - 50);
        moveTo(sim.monitors.pointer.x + 50, c.gap);
        sim.queue.runUntilIdle();
        EXPECT_EQ(fired, c.expected) << "gap " << c.gap;
    }
}

TEST_F(ShakeDetectorTest, SlowShakeNeverFires) {
    detector->mode = ShakeMode::sensitive;
    strokes(12, 80, 0.6);
    EXPECT_EQ(shakes, 0);
}

TEST_F(ShakeDetectorTest, CallbackIsQueuedNotCalledInline) {
    detector->mode = ShakeMode::sensitive;
    moveTo(50);
    moveTo(0);
    int before = shakes;
    sim.monitors.movePointer({50, 0});
    EXPECT_EQ(shakes, before);  // the step only queued it
    sim.queue.runUntilIdle();
    EXPECT_EQ(shakes, before + 1);
}

// Within the cool-down a met count is held back, reversals kept; the first reversal after it
// fires at once while the count still holds after pruning.
TEST_F(ShakeDetectorTest, CooldownHoldsReversalsUntilItPasses) {
    detector->mode = ShakeMode::sensitive;
    moveTo(50, 0);
    moveTo(0, 0.05);
    moveTo(50, 0.05);  // fires
    sim.queue.runUntilIdle();
    ASSERT_EQ(shakes, 1);

    moveTo(0, 0.2);
    moveTo(50, 0.2);  // count met 0.4 s after the last shake: held
    sim.queue.runUntilIdle();
    EXPECT_EQ(shakes, 1);

    moveTo(0, 0.1);  // 0.5 s after: fires, 0.2 and 0.1 s old reversals still in the window
    sim.queue.runUntilIdle();
    EXPECT_EQ(shakes, 2);
    // The shake used them up: one more reversal is not another shake.
    moveTo(50, 0.5);
    sim.queue.runUntilIdle();
    EXPECT_EQ(shakes, 2);
}

TEST_F(ShakeDetectorTest, TwoShakesWithinTheCooldownReportOnce) {
    detector->mode = ShakeMode::sensitive;
    strokes(3, 40, 0.05);
    strokes(2, 40, 0.05);  // a full new count 0.1 s later
    EXPECT_EQ(shakes, 1);
    strokes(1, 40, 0.6);  // past the cool-down, but the held reversals have left the window
    EXPECT_EQ(shakes, 1);
}

TEST_F(ShakeDetectorTest, ModeChangeAppliesFromTheNextEventAndKeepsReversals) {
    moveTo(50);
    moveTo(0);
    moveTo(50);  // two reversals in medium: not enough
    sim.queue.runUntilIdle();
    EXPECT_EQ(shakes, 0);
    detector->mode = ShakeMode::sensitive;
    moveTo(0);  // third reversal; sensitive needs 2
    sim.queue.runUntilIdle();
    EXPECT_EQ(shakes, 1);
}

TEST_F(ShakeDetectorTest, ResetLiftsTheCooldown) {
    detector->mode = ShakeMode::sensitive;
    strokes(3);
    ASSERT_EQ(shakes, 1);
    // What closing the dial does.
    detector->reversals.clear();
    detector->lastDir = 0;
    detector->lastFire = distantPast;
    strokes(3, 40, 0.02);  // well inside what would have been the cool-down
    EXPECT_EQ(shakes, 2);
}

TEST_F(ShakeDetectorTest, VerticalMovementNeverSteps) {
    detector->mode = ShakeMode::sensitive;
    for (int i = 0; i < 20; ++i) {
        sim.queue.runFor(0.01);
        sim.monitors.movePointer({0, i % 2 ? 0.0 : 300.0});
    }
    sim.queue.runUntilIdle();
    EXPECT_EQ(shakes, 0);
}

TEST_F(ShakeDetectorTest, DetectorGoneMakesCallbacksHarmless) {
    detector->mode = ShakeMode::sensitive;
    moveTo(50);
    moveTo(0);
    moveTo(50);        // a shake is queued
    detector.reset();  // and the detector goes before it runs
    sim.queue.runUntilIdle();
    EXPECT_EQ(shakes, 0);
    moveTo(0);  // the monitor's handler finds no detector
    sim.queue.runUntilIdle();
    EXPECT_EQ(shakes, 0);
}

TEST_F(ShakeDetectorTest, AShakeWithNoOneListeningStillStartsTheCooldown) {
    detector->onShake = nullptr;
    detector->mode = ShakeMode::sensitive;
    strokes(3);
    detector->onShake = [this] { ++shakes; };
    strokes(3, 40, 0.05);  // a full count, 0.15 s later
    EXPECT_EQ(shakes, 0);
}

TEST_F(ShakeDetectorTest, RefusedMonitorLeavesTokenEmpty) {
    sim.monitors.refuseMonitors = true;
    auto d = std::make_shared<ShakeDetector>();
    d->start();
    EXPECT_FALSE(d->monitor);
}

}  // namespace
}  // namespace tavi
