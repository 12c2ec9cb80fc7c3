/*
 * Drives a dial view through pointer moves, clicks, key presses and ticks, then checks its state,
 * sounds, haptics and callbacks. Hovering and choosing are separate paths: a hover sets hovered
 * and may tick, while a click or digit sets committed and plays "pick". Choices and dismissals are
 * reported through callbacks only as later ticks run, so tests that expect one must advance the
 * view, whereas Escape and tab clicks call back at once. Feedback accumulates until
 * forgetFeedback, so expected lists cover everything since the last call.
 */
#include <gtest/gtest.h>

#include <utility>

#include "platform/Events.h"
#include "support/DialFixture.h"

namespace tavi {
namespace {

using Haptic = std::pair<HapticPattern, HapticTime>;
// Expected when the pointer enters an available position; levelChange goes with a committed
// choice.
const Haptic alignment{HapticPattern::Alignment, HapticTime::Now};
const Haptic levelChange{HapticPattern::LevelChange, HapticTime::Now};

class DialViewInput : public DialFixture {
protected:
    // Eleven ticks bring t to 1.0, so input meets a fully opened dial. Forgetting feedback leaves
    // redrawRequests alone, which is why a later test counts from 11.
    void SetUp() override {
        view->appear();
        ticks(11);
        forgetFeedback();
    }
};

TEST_F(DialViewInput, LeaveRadiusIsExclusive) {
    moveTo({c.x + 152, c.y});
    EXPECT_FALSE(view->dismissing);
    EXPECT_EQ(view->hovered, 4);
    // Drops the tick from entering position 4, so the checks below see only what leaving produces.
    forgetFeedback();

    moveTo({c.x + 152.01, c.y});
    EXPECT_TRUE(view->dismissing);
    EXPECT_EQ(view->hovered, 4);
    // Moving further out and then exiting must not restart the dismissal: "off" is expected once.
    moveTo({c.x + 200, c.y});
    exitView();
    EXPECT_EQ(soundsPlayed(sim), std::vector<std::string>{"off"});
    EXPECT_TRUE(sim.haptic.performed.empty());
}

TEST_F(DialViewInput, EnteringAnAvailablePositionTicksOnce) {
    // Positions are 36 degrees wide and centred on multiples of 36, so position 4 is centred on
    // 108 and spans 90 to 126. All three points fall inside it despite their different radii.
    moveTo(at(100, 100));
    moveTo(at(95, 110));
    moveTo(at(120, 60));
    EXPECT_EQ(view->hovered, 4);
    EXPECT_EQ(soundsPlayed(sim), std::vector<std::string>{"tick"});
    EXPECT_EQ(sim.haptic.performed, std::vector<Haptic>{alignment});
    EXPECT_EQ(panel.redrawRequests, 11 + 1);
}

TEST_F(DialViewInput, ReturningThroughTheDeadCentreTicksAgain) {
    moveTo(at(108, 100));
    moveTo(c);
    EXPECT_EQ(view->hovered, 0);
    moveTo(at(108, 100));
    EXPECT_EQ(view->hovered, 4);
    EXPECT_EQ(soundsPlayed(sim), (std::vector<std::string>{"tick", "tick"}));
    EXPECT_EQ(sim.haptic.performed, (std::vector<Haptic>{alignment, alignment}));
}

TEST_F(DialViewInput, UnavailablePositionsAreHoveredSilentlyAndDismissOnClick) {
    // Position 5 lies beyond the 3 available: it still becomes hovered, but clicking it dismisses
    // instead of committing.
    view->available = 3;
    moveTo(at(144, 100));
    EXPECT_EQ(view->hovered, 5);
    EXPECT_TRUE(soundsPlayed(sim).empty());
    EXPECT_TRUE(sim.haptic.performed.empty());
    click(at(144, 100));
    EXPECT_TRUE(view->dismissing);
    EXPECT_EQ(view->committed, 0);
    EXPECT_EQ(soundsPlayed(sim), std::vector<std::string>{"off"});
}

TEST_F(DialViewInput, HoveringATabClearsTheHover) {
    moveTo(at(0, 100));
    const int redraws = panel.redrawRequests;
    moveTo({135, 213});
    EXPECT_EQ(view->hovered, 0);
    EXPECT_EQ(panel.redrawRequests, redraws + 1);
    // Going from one tab to the other leaves hovered at 0, so no further redraw is requested.
    moveTo({185, 213});
    EXPECT_EQ(panel.redrawRequests, redraws + 1);
    EXPECT_EQ(soundsPlayed(sim), std::vector<std::string>{"tick"});
}

TEST_F(DialViewInput, TabClicksAskForTheOtherSourceOnly) {
    click({185, 213});
    EXPECT_EQ(switches, std::vector<std::int64_t>{1});
    // With tab 1 current, a second click on it is ignored and only the click on tab 0 adds a
    // request.
    view->sourceTab = 1;
    click({185, 213});
    click({120, 205});
    EXPECT_EQ(switches, (std::vector<std::int64_t>{1, 0}));
    EXPECT_TRUE(soundsPlayed(sim).empty());
    EXPECT_FALSE(view->dismissing);
    EXPECT_EQ(view->committed, 0);

    view->onSwitchSource = nullptr;
    click({120, 205});
    EXPECT_EQ(switches.size(), 2u);
}

// A tab's right edge belongs to the position behind it.
TEST_F(DialViewInput, TabRectanglesAreHalfOpen) {
    click({157, 210});
    EXPECT_TRUE(switches.empty());
    EXPECT_EQ(view->committed, 1);
}

TEST_F(DialViewInput, DeadCentreClickDismisses) {
    // About 22.4 from the centre, since the square root of 10² + 20² is 22.36.
    click({c.x + 10, c.y - 20});
    EXPECT_TRUE(view->dismissing);
    EXPECT_EQ(soundsPlayed(sim), std::vector<std::string>{"off"});
    ticks(8);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(commits.empty());
}

TEST_F(DialViewInput, AChoiceWinsOverADismissal) {
    // The dismissal is already three ticks in when the click lands; the choice must replace it, so
    // 17 more ticks deliver commit 2 and no cancel.
    exitView();
    ticks(3);
    click(at(36, 100));
    EXPECT_EQ(soundsPlayed(sim), (std::vector<std::string>{"off", "pick"}));
    EXPECT_EQ(sim.haptic.performed, std::vector<Haptic>{levelChange});
    ticks(17);
    EXPECT_EQ(commits, std::vector<std::int64_t>{2});
    EXPECT_EQ(cancels, 0);
}

TEST_F(DialViewInput, ClicksChooseBySectorEvenOutsideTheRing) {
    click({5, 315});
    EXPECT_EQ(view->committed, 10);
    // A choice can still be replaced before it is delivered, but once one is pending, leaving or
    // clicking the centre no longer dismisses.
    click({c.x + 150, c.y - 1});
    EXPECT_EQ(view->committed, 4);
    EXPECT_EQ(view->ripple, 0);
    exitView();
    moveTo({400, 400});
    click(c);
    EXPECT_FALSE(view->dismissing);
    EXPECT_EQ(soundsPlayed(sim), (std::vector<std::string>{"pick", "pick"}));
}

TEST_F(DialViewInput, DigitKeysChooseAvailableCounts) {
    struct Case {
        const char* characters;
        std::int64_t available;
        std::int64_t chosen;  // 0: ignored
    };
    // The text is read as a whole signed integer, with 0 meaning 10: "-0" and "0" choose 10, "03"
    // chooses 3, and "11" is rejected rather than read as 1. The result must not exceed available,
    // so "0" with 9 does nothing. The long numbers cover overflow and the largest 64-bit value.
    const Case cases[] = {
        {"1", 10, 1},
        {"9", 10, 9},
        {"0", 10, 10},
        {"0", 9, 0},
        {"+3", 10, 3},
        {"-1", 10, 0},
        {"-0", 10, 10},
        {"03", 10, 3},
        {"4", 3, 0},
        {"11", 10, 0},
        {"\u0e53", 10, 0},
        {"a", 10, 0},
        {"", 10, 0},
        {"\r", 10, 0},
        {"\t", 10, 0},
        {" ", 10, 0},
        {"\u2191", 10, 0},
        {"99999999999999999999", 10, 0},
        {"9223372036854775807", 10, 0},
        {"1", 0, 0},
        {"0", 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << '"' << test.characters << "\" with " << test.available);
        view->available = test.available;
        view->committed = 0;
        // Starting at -1 lets a ripple started at 0 be told from one left untouched.
        view->ripple = -1;
        forgetFeedback();
        press(test.characters);
        EXPECT_EQ(view->committed, test.chosen);
        if (test.chosen) {
            EXPECT_EQ(view->ripple, 0);
            EXPECT_EQ(soundsPlayed(sim), std::vector<std::string>{"pick"});
            EXPECT_EQ(sim.haptic.performed, std::vector<Haptic>{levelChange});
        } else {
            EXPECT_EQ(view->ripple, -1);
            EXPECT_TRUE(soundsPlayed(sim).empty());
            EXPECT_TRUE(sim.haptic.performed.empty());
        }
    }
}

TEST_F(DialViewInput, NothingIsAvailableWithAnEmptyFolder) {
    view->available = 0;
    press("1");
    moveTo(at(0, 100));
    EXPECT_EQ(view->hovered, 1);
    EXPECT_TRUE(soundsPlayed(sim).empty());
    click(at(0, 100));
    EXPECT_TRUE(view->dismissing);
    EXPECT_EQ(view->committed, 0);
}

TEST_F(DialViewInput, EscapeCancelsAtOnceAndChangesNothing) {
    moveTo(at(0, 100));
    forgetFeedback();
    press("\x1b", KeyCode::Escape);
    // No ticks run first, unlike a dismissal by click.
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(soundsPlayed(sim).empty());
    EXPECT_FALSE(view->dismissing);
    EXPECT_EQ(view->hovered, 1);
    EXPECT_EQ(view->t, 1.0);
    // With no callback set, the key press only has to return normally.
    view->onCancel = nullptr;
    press("\x1b", KeyCode::Escape);
}

TEST_F(DialViewInput, HoverTrackingGoesOnWhileDismissing) {
    exitView();
    moveTo(at(72, 100));
    EXPECT_EQ(view->hovered, 3);
    EXPECT_EQ(soundsPlayed(sim), (std::vector<std::string>{"off", "tick"}));
}

}  // namespace
}  // namespace tavi
