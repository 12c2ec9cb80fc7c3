/*
 * Drives the dial view's timer one simulated tick at a time and reads its fields directly. After
 * appear(), ticks advance the clock by 0.032 and raise t to 1; after exitView() they lower t to 0
 * and end in onCancel, while a click or digit key starts a ripple that ends in onCommit. Either
 * ending stops the timer before its callback runs, because a callback may release the view. The
 * tick counts are exact, so a changed step size shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dial/OvershootEase.h"
#include "support/DialFixture.h"

namespace tavi {
namespace {

using DialViewState = DialFixture;

TEST_F(DialViewState, StartsWithTheInitialValues) {
    EXPECT_EQ(view->available, 10);
    EXPECT_EQ(view->sourceLabel, "DOWNLOADS");
    EXPECT_EQ(view->sourceTab, 0);
    EXPECT_TRUE(view->thumbs.empty());
    EXPECT_EQ(view->hovered, 0);
    EXPECT_EQ(view->t, 0);
    // -1 stands for no ripple, since 0 is already the first value of a running one.
    EXPECT_EQ(view->ripple, -1);
    EXPECT_EQ(view->committed, 0);
    EXPECT_FALSE(view->dismissing);
    EXPECT_EQ(view->timer, nullptr);
    EXPECT_EQ(view->clock, 0);
    // NaN compares unequal even to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(view->needleAng));
    EXPECT_TRUE(view->acceptsFirstResponder());
}

TEST_F(DialViewState, TabRectanglesStandAboveTheCentre) {
    const auto [dl, desk] = view->tabRects();
    EXPECT_EQ(dl, (Rect{113, 204, 44, 19}));
    EXPECT_EQ(desk, (Rect{163, 204, 44, 19}));
}

TEST_F(DialViewState, HitTestMapsAnglesToPositions) {
    struct Case {
        Point point;
        std::int64_t position;
    };
    // Positions are 36 degrees wide and centred on multiples of 36, measured from +y towards +x. A
    // boundary goes to the higher position: 90 / 36 = 2.5 rounds to 3, giving 4, and 342 / 36 =
    // 9.5 rounds to 10, which wraps to 1. A radius of exactly 34 counts, anything nearer gives 0,
    // and distance has no outer limit.
    const Case cases[] = {
        {at(0, 100), 1},       {at(17.9, 100), 1},      {{c.x + 100 * std::tan(std::numbers::pi / 10), c.y + 100}, 2},
        {at(342, 100), 1},     {at(36, 80), 2},         {{c.x + 100, c.y}, 4},
        {{c.x, c.y - 100}, 6}, {{c.x - 100, c.y}, 9},   {at(324, 112), 10},
        {{c.x, c.y + 34}, 1},  {{c.x, c.y + 33.99}, 0}, {c, 0},
        {{c.x + 200, c.y}, 4}, {at(200, 200), 7},       {{0, 320}, 10},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "(" << test.point.x << ", " << test.point.y << ")");
        EXPECT_EQ(view->index(test.point), test.position);
    }
}

TEST_F(DialViewState, OvershootEaseRisesPastOneAndSettles) {
    EXPECT_EQ(overshootEase(0), 0);
    EXPECT_EQ(overshootEase(1), 1);
    double peak = 0;
    double peakAt = 0;
    for (int i = 0; i <= 1000; ++i) {
        const double x = i / 1000.0;
        if (overshootEase(x) > peak) {
            peak = overshootEase(x);
            peakAt = x;
        }
    }
    EXPECT_NEAR(peak, 1.136, 0.001);
    EXPECT_NEAR(peakAt, 0.55, 0.01);
}

TEST_F(DialViewState, AppearPlaysOpenAndRisesToOneOnTheEleventhTick) {
    view->appear();
    EXPECT_EQ(soundsPlayed(sim), std::vector<std::string>{"open"});
    ASSERT_NE(view->timer, nullptr);
    // Ten steps of 0.1 add up to slightly less than 1 in floating point, so an eleventh is needed,
    // and it clamps t to exactly 1.
    ticks(10);
    EXPECT_LT(view->t, 1);
    EXPECT_NEAR(view->t, 1, 1e-9);
    ticks(1);
    EXPECT_EQ(view->t, 1.0);
    ticks(5);
    EXPECT_EQ(view->t, 1.0);
    EXPECT_NEAR(view->clock, 16 * 0.032, 1e-12);
    // The timer keeps ticking and redrawing after t has reached 1.
    EXPECT_EQ(panel.redrawRequests, 16);
    EXPECT_EQ(sim.queue.activeTimers(), 1u);
}

TEST_F(DialViewState, AppearResetsTheShowButKeepsClockAndNeedle) {
    view->appear();
    ticks(11);
    view->hovered = 3;
    view->committed = 3;
    view->ripple = 0.5;
    view->needleAng = 1.5;
    view->dismissing = true;
    view->appear();
    EXPECT_EQ(view->t, 0);
    EXPECT_EQ(view->ripple, -1);
    EXPECT_EQ(view->committed, 0);
    EXPECT_EQ(view->hovered, 0);
    EXPECT_TRUE(view->dismissing);
    EXPECT_EQ(view->needleAng, 1.5);
    EXPECT_NEAR(view->clock, 11 * 0.032, 1e-12);
    // A second timer left running would advance the state twice per tick.
    EXPECT_EQ(sim.queue.activeTimers(), 1u);
}

TEST_F(DialViewState, DismissalFromATenthEndsInOneTick) {
    view->appear();
    // A full dismissal takes eight ticks, so an even step is at least 0.125 and one is enough to
    // clear 0.1.
    ticks(1);
    ASSERT_NEAR(view->t, 0.1, 1e-12);
    exitView();
    bool timerStoppedFirst = false;
    view->onCancel = [&] {
        ++cancels;
        timerStoppedFirst = !view->timer->isValid();
    };
    ticks(1);
    EXPECT_EQ(view->t, 0);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(timerStoppedFirst);
    EXPECT_EQ(sim.queue.activeTimers(), 0u);
    const double clock = view->clock;
    ticks(5);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(view->clock, clock);
}

TEST_F(DialViewState, FullDismissalTakesEightTicks) {
    view->appear();
    ticks(11);
    exitView();
    ticks(7);
    EXPECT_GT(view->t, 0);
    EXPECT_EQ(cancels, 0);
    ticks(1);
    EXPECT_EQ(view->t, 0);
    EXPECT_EQ(cancels, 1);
}

TEST_F(DialViewState, CommitFiresOnTheSeventeenthTickWithTheLastChoice) {
    view->appear();
    ticks(11);
    click(at(72, 100));
    // Five ticks into the ripple for position 3 (72 / 36 + 1), the key restarts it at 0, so the
    // seventeen ticks count from the key and only 5 is committed.
    ticks(5);
    press("5");
    EXPECT_EQ(view->ripple, 0);
    bool timerStoppedFirst = false;
    view->onCommit = [&](std::int64_t n) {
        commits.push_back(n);
        timerStoppedFirst = !view->timer->isValid();
    };
    ticks(16);
    EXPECT_TRUE(commits.empty());
    EXPECT_EQ(view->t, 1.0);
    ticks(1);
    EXPECT_EQ(commits, std::vector<std::int64_t>{5});
    EXPECT_EQ(view->ripple, 1);
    EXPECT_TRUE(timerStoppedFirst);
    ticks(20);
    EXPECT_EQ(commits.size(), 1u);
    EXPECT_EQ(cancels, 0);
}

TEST_F(DialViewState, MissingCallbacksStillStopTheClock) {
    view->onCommit = nullptr;
    view->appear();
    press("2");
    ticks(17);
    EXPECT_EQ(sim.queue.activeTimers(), 0u);
}

// The session releases the view from inside its callbacks.
TEST_F(DialViewState, SurvivesBeingReleasedFromItsCallbacks) {
    // Destroys the view while its own tick is still calling this function, so the tick must not
    // touch the view afterwards.
    view->onCancel = [this] {
        ++cancels;
        panel.setContentView(nullptr);
        view.reset();
    };
    view->appear();
    exitView();
    ticks(2);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(sim.queue.activeTimers(), 0u);
}

TEST_F(DialViewState, ReleasingTheViewStopsItsTimer) {
    view->appear();
    ticks(3);
    panel.setContentView(nullptr);
    view.reset();
    EXPECT_EQ(sim.queue.activeTimers(), 0u);
    ticks(3);
    // Each tick asked for one redraw, so a count still at 3 shows that no tick ran after the
    // release.
    EXPECT_EQ(panel.redrawRequests, 3);
}

}  // namespace
}  // namespace tavi
