/*
 * Launches the application's delegate on a simulated platform and checks what the launch leaves
 * behind: the shake mode, the status item, the pointer monitor and the accessibility alert. The
 * fixture makes the platform and the delegate but does not launch, so a test first sets the stored
 * settings or the trust state and then calls `launch()`. The results are read back from the
 * simulator's records.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/AppDelegate.h"
#include "platform/sim/SimPlatform.h"

namespace tavi {
namespace {

const Alert accessibilityAlert{"Tavi needs Accessibility",
                               "เปิดสิทธิ์ใน System Settings → Privacy → Accessibility แล้วเปิด Tavi ใหม่",
                               AlertStyle::Informational};

class LaunchTest : public ::testing::Test {
protected:
    void launch() { delegate->applicationDidFinishLaunching(); }

    // Declared before the delegate, so it is constructed first and destroyed after it.
    SimPlatform sim;
    std::shared_ptr<AppDelegate> delegate = std::make_shared<AppDelegate>();
};

TEST_F(LaunchTest, ConstructionDoesNothingButMakeTheDetector) {
    ASSERT_TRUE(delegate->shake);
    // Medium is the detector's own default; the sensitive mode of a first launch is set by the
    // launch itself.
    EXPECT_EQ(delegate->shake->mode, ShakeMode::medium);
    EXPECT_FALSE(delegate->shake->onShake);
    EXPECT_FALSE(delegate->shake->monitor);
    EXPECT_FALSE(delegate->statusItem);
    EXPECT_FALSE(delegate->target);
    EXPECT_FALSE(delegate->escMonitor);
    EXPECT_TRUE(sim.app.calls.empty());
    EXPECT_EQ(sim.monitors.globalMonitorCount(), 0u);
}

TEST_F(LaunchTest, FirstLaunchRunsSensitiveAsAnAccessoryWithItsStatusItem) {
    launch();
    EXPECT_EQ(delegate->shake->mode, ShakeMode::sensitive);
    ASSERT_FALSE(sim.app.calls.empty());
    EXPECT_EQ(sim.app.calls.front(), "accessory");
    ASSERT_TRUE(sim.bar.item);
    EXPECT_EQ(sim.bar.item->title, "t.");
    EXPECT_EQ(sim.bar.item->titleFont, Font::monospaced(15, FontWeight::Bold));
    EXPECT_EQ(sim.bar.item->toolTip, "Tavi — shake to grab recent files");
    EXPECT_TRUE(delegate->shake->onShake);
    EXPECT_TRUE(delegate->shake->monitor);
    EXPECT_EQ(sim.monitors.globalMonitorCount(), 1u);
    EXPECT_TRUE(sim.store.values.empty()) << "launch writes no setting";
}

TEST_F(LaunchTest, StoredShakeModeIsAppliedOnlyWhenInRange) {
    // An unusable value gives medium, not the sensitive mode that a missing setting gives: the key
    // is present in all eight cases, even where it holds no number.
    struct Case {
        std::optional<std::int64_t> stored;  // nothing: stored, but not a number
        ShakeMode expected;
    };
    for (Case c : {Case{0, ShakeMode::sensitive}, Case{1, ShakeMode::medium}, Case{2, ShakeMode::firm},
                   Case{3, ShakeMode::medium}, Case{5, ShakeMode::medium}, Case{-1, ShakeMode::medium},
                   Case{INT64_MIN, ShakeMode::medium}, Case{std::nullopt, ShakeMode::medium}}) {
        // A platform and a delegate for this case alone, so no mode or write count carries over
        // from the case before.
        SimPlatform fresh;
        fresh.store.values["shakeMode"] = c.stored;
        auto d = std::make_shared<AppDelegate>();
        d->applicationDidFinishLaunching();
        EXPECT_EQ(d->shake->mode, c.expected) << "stored " << ::testing::PrintToString(c.stored);
        EXPECT_EQ(fresh.store.values["shakeMode"], c.stored) << "never rewritten";
        EXPECT_EQ(fresh.store.writes, 0);
    }
}

TEST_F(LaunchTest, UntrustedShowsOneAlertAfterTheStatusItemAndKeepsRunning) {
    sim.trust.trusted = false;
    bool itemExisted = false;
    bool monitorInstalled = false;
    // Both would be true after the launch whatever the order, so they are recorded while the alert
    // is up.
    sim.alert.whileShown = [&](const Alert&) {
        itemExisted = sim.bar.item != nullptr;
        monitorInstalled = sim.monitors.globalMonitorCount() == 1;
    };
    launch();
    ASSERT_EQ(sim.alert.shown.size(), 1u);
    EXPECT_EQ(sim.alert.shown[0], accessibilityAlert);
    EXPECT_TRUE(itemExisted);
    EXPECT_TRUE(monitorInstalled);
    EXPECT_EQ(sim.trust.prompts, 1) << "the check asks for the prompt";
    EXPECT_FALSE(sim.app.terminated);
    EXPECT_TRUE(delegate->statusItem);
}

// Where the session can say what is missing, the alert says it after its own text.
TEST_F(LaunchTest, UntrustedAlertEndsWithTheSessionsReason) {
    sim.trust.trusted = false;
    sim.trust.reason = "Cannot write the script: Permission denied.";
    launch();
    ASSERT_EQ(sim.alert.shown.size(), 1u);
    Alert expected = accessibilityAlert;
    expected.informativeText += "\n\nCannot write the script: Permission denied.";
    EXPECT_EQ(sim.alert.shown[0], expected);
}

TEST_F(LaunchTest, TrustedShowsNoAlert) {
    launch();
    EXPECT_TRUE(sim.alert.shown.empty());
    EXPECT_EQ(sim.trust.checks, 1);
    EXPECT_EQ(sim.trust.prompts, 0);
}

TEST_F(LaunchTest, ForeignSourceFolderIsLeftAsStored) {
    // The setting holds a number here; the launch must get past it without replacing it.
    sim.store.values["sourceFolder"] = 7;
    launch();
    EXPECT_EQ(sim.store.values["sourceFolder"], 7);
}

TEST_F(LaunchTest, ShakeAfterTheControllerIsGoneDoesNothing) {
    launch();
    std::shared_ptr<ShakeDetector> detector = delegate->shake;
    delegate.reset();
    // The detector outlives the delegate and still holds its handler, so the handler has to cope
    // with the delegate's absence. Running the queue lets work it may have posted show up before
    // the checks.
    ASSERT_TRUE(detector->onShake);
    detector->onShake();
    sim.queue.runUntilIdle();
    EXPECT_EQ(sim.windows.panelsCreated(), 0);
    EXPECT_TRUE(sim.alert.shown.empty());
}

}  // namespace
}  // namespace tavi
