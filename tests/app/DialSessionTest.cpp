/*
 * Plays whole dial sessions on the simulated platform, from opening through source switches to a
 * choice, a dismissal or Escape, and checks what reaches the windows, pasteboard, sounds,
 * thumbnail requests and key monitors. The fixture launches the controller with an editor in
 * front; a test then fills folders, opens the dial and feeds it clicks, keys or direct callbacks.
 * Simulated time moves only when a test runs the queue, so checks placed before such a run see the
 * state before animations and pasting have gone on. The pasteboard, sound and request records pile
 * up over a test, which is why several checks count from an earlier value.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dial/DialView.h"
#include "files/FileURL.h"
#include "platform/Events.h"
#include "platform/sim/SimImage.h"
#include "support/AppFixture.h"

namespace tavi {
namespace {

// The editor is in front at launch. The browser is brought forward later, so that a test can tell
// the remembered target from whatever is in front now.
const ApplicationHandle editor{42};
const ApplicationHandle browser{7};

class DialSession : public AppFixture {
protected:
    void SetUp() override {
        sim.work.frontmost = editor;
        sim.monitors.pointer = {600, 400};
        launch();
    }

    // Where position k of the open dial sits, in view coordinates.
    static Point position(int k) {
        // Angle 0 is position 1, at (160, 272). Position 3 is at 72 degrees, about (266.5, 194.6).
        // 160 is half the 320-wide view.
        const double angle = (k - 1) * 36.0 * M_PI / 180.0;
        return {160 + 112 * std::sin(angle), 160 + 112 * std::cos(angle)};
    }
    // Goes straight to the view, without passing through the panel, and sends only the mouse-down.
    void click(Point at) { app->dial->mouseDown({EventType::LeftMouseDown, at, -1, {}}); }
    // Goes through the monitors first, as a real key would. The key code is -1, so the key can be
    // told only by its character.
    void press(const std::string& digit) { sim.monitors.pressKey(-1, digit); }

    SimPanel* shownPanel() { return sim.windows.keyPanel(); }

    // The file URLs written to the pasteboard so far, one per write.
    std::vector<std::string> pastedURLs() const {
        // Takes the first representation of an item as its URL; at() throws if an item has none,
        // which fails the test.
        std::vector<std::string> urls;
        for (const auto& write : sim.paste.writes)
            for (const auto& item : write.items) urls.push_back(item.representations.at(0).second);
        return urls;
    }
    // Both ends are included, and higher numbers are newer files, so the result runs from oldest
    // to newest, the order in which pastes are expected.
    std::vector<std::string> urls(const std::filesystem::path& folder, int from, int to) const {
        std::vector<std::string> result;
        const std::string prefix = "f";
        for (int i = from; i <= to; ++i) result.push_back(fileURL(folder / (prefix + std::to_string(i))));
        return result;
    }
};

TEST_F(DialSession, ThreeFilesOfferThreePositionsAndAskForThreeThumbnails) {
    fill(downloads, 3);
    app->showDial();

    ASSERT_NE(app->dial, nullptr);
    ASSERT_NE(app->panel, nullptr);
    EXPECT_EQ(app->dial->available, 3);
    EXPECT_EQ(app->dial->sourceLabel, "Downloads");
    EXPECT_EQ(app->dial->sourceTab, 0);
    EXPECT_EQ(sim.thumbnails.requests.size(), 3u);
    for (const auto& request : sim.thumbnails.requests) EXPECT_EQ(request.size, (Size{44, 44}));

    // The 320 by 320 panel is centred on the pointer at (600, 400): 600 - 160 = 440 and 400 - 160
    // = 240.
    EXPECT_EQ(app->panel->frame(), (Rect{440, 240, 320, 320}));
    SimPanel* panel = shownPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->content.get(), app->dial.get());
    // The view must be first responder, because digit keys reach it through the panel.
    EXPECT_EQ(panel->firstResponder, app->dial.get());
    EXPECT_TRUE(panel->options.canBecomeKey);
    EXPECT_TRUE(panel->options.floating);
    EXPECT_FALSE(panel->options.opaque);
    EXPECT_TRUE(app->shake->paused);
    EXPECT_EQ(app->target, editor);
    EXPECT_EQ(sim.app.calls.back(), "activate");
    // The one local monitor is the one that watches for Escape while the dial is open.
    EXPECT_EQ(sim.monitors.localMonitorCount(), 1u);
    EXPECT_EQ(soundsPlayed(sim), (std::vector<std::string>{"open"}));

    // The thumbnails arrive, newest first, and replace the view's.
    for (std::size_t i = 0; i < 3; ++i) sim.thumbnails.answer(i, SimImage::make("thumb" + std::to_string(i)));
    sim.queue.runFor(0.01);
    ASSERT_EQ(app->dial->thumbs.size(), 3u);
}

// Opening and switching list the folder once each; the thumbnails are of the newest files of
// that same listing, newest first.
TEST_F(DialSession, OpeningAndSwitchingListTheFolderOnceEach) {
    fill(downloads, 25);
    fill(desktop, 4, "d");
    // Counting starts here, so listings made during launch don't matter.
    const int before = sim.files.listings;
    app->showDial();
    EXPECT_EQ(sim.files.listings - before, 1);
    // Ten is the most the dial offers, so of f0 to f24 only f24 down to f15 are asked for.
    ASSERT_EQ(sim.thumbnails.requests.size(), 10u);
    EXPECT_EQ(sim.thumbnails.requests.front().file, downloads / "f24");
    EXPECT_EQ(sim.thumbnails.requests.back().file, downloads / "f15");

    // Calls the callback directly, so the test doesn't depend on where the tabs are drawn.
    app->dial->onSwitchSource(1);
    EXPECT_EQ(sim.files.listings - before, 2);
    // The ten earlier requests stay in the record, so the four for Desktop are at indexes 10 to
    // 13.
    ASSERT_EQ(sim.thumbnails.requests.size(), 14u);
    EXPECT_EQ(sim.thumbnails.requests[10].file, desktop / "d3");
    EXPECT_EQ(sim.thumbnails.requests[13].file, desktop / "d0");
}

TEST_F(DialSession, CommittingTenOfTwentyFiveDeliversTheTenNewestAfterClosing) {
    fill(downloads, 25);
    app->showDial();
    EXPECT_EQ(app->dial->available, 10);
    EXPECT_EQ(sim.thumbnails.requests.size(), 10u);

    sim.work.frontmost = browser;  // whatever is in front now, the paste goes to the remembered one
    press("0");
    // Runs in steps of 0.01 s, for at most one second, and stops as soon as the panel is gone.
    // That leaves the moment between closing and pasting open to the checks below.
    for (int tick = 0; tick < 100 && app->panel; ++tick) sim.queue.runFor(0.01);

    EXPECT_EQ(app->panel, nullptr);
    EXPECT_EQ(app->dial, nullptr);
    EXPECT_EQ(shownPanel(), nullptr);
    EXPECT_EQ(sim.monitors.localMonitorCount(), 0u);
    EXPECT_FALSE(app->shake->paused);
    ASSERT_GE(sim.work.activations.size(), 1u);
    EXPECT_EQ(sim.work.activations.front(), editor);
    EXPECT_TRUE(sim.paste.writes.empty()) << "nothing is pasted before the target is back";

    sim.queue.runFor(10);
    // The ten newest of f0 to f24 are f15 to f24, written oldest first.
    EXPECT_EQ(pastedURLs(), urls(downloads, 15, 24));
    EXPECT_EQ(sim.work.activations, (std::vector{editor, editor})) << "closing, then delivery";
    EXPECT_EQ(app->target, editor);
}

TEST_F(DialSession, ClickingPositionThreePastesTheThreeNewestOldestFirst) {
    fill(downloads, 5);
    app->showDial();
    click(position(3));
    sim.queue.runFor(10);
    // Of f0 to f4 the three newest are f2, f3 and f4.
    EXPECT_EQ(pastedURLs(), urls(downloads, 2, 4));
    // Two key events are posted for each pasted file, so three files make six.
    EXPECT_EQ(sim.keys.posted.size(), 6u);
}

TEST_F(DialSession, CommitTakesTheFilesPresentAtCommitTime) {
    fill(downloads, 5);
    app->showDial();
    fill(downloads, 2, "g");  // files removed and others added while the dial was open
    // Four are asked for but only two files are left, so both are pasted and none of the files
    // listed at opening.
    press("4");
    sim.queue.runFor(10);
    EXPECT_EQ(pastedURLs(), (std::vector{fileURL(downloads / "g0"), fileURL(downloads / "g1")}));

    fill(downloads, 5);
    app->showDial();
    // Removes the folder's entry altogether, so the commit finds nothing to list.
    sim.files.folders.erase(downloads);
    press("2");
    sim.queue.runFor(10);
    EXPECT_EQ(app->panel, nullptr);
    // The two URLs are those of the first half of the test; the record isn't cleared in between.
    EXPECT_EQ(pastedURLs().size(), 2u) << "an emptied folder closes the dial and pastes nothing";
}

TEST_F(DialSession, EmptyDownloadsShowsOneAlertWithTheDetectorAlreadyResumed) {
    sim.files.folders[downloads] = {};
    // Starts empty, so the comparison with false below also fails if the alert was never shown.
    std::optional<bool> pausedDuringAlert;
    // Read from inside the alert, since the state afterwards could not show whether the detector
    // was resumed before or after it.
    sim.alert.whileShown = [&](const Alert&) { pausedDuringAlert = app->shake->paused; };
    sim.work.frontmost = browser;
    app->showDial();

    ASSERT_EQ(sim.alert.shown.size(), 1u);
    EXPECT_EQ(
        sim.alert.shown[0],
        (Alert{"Downloads ว่าง / อ่านไม่ได้",
               "ถ้า Downloads มีไฟล์อยู่แต่ Tavi อ่านไม่เห็น ให้เปิด Full Disk Access ให้ Tavi (เมนู ✦ → เปิด Full Disk Access)",
               AlertStyle::Informational}));
    EXPECT_EQ(pausedDuringAlert, false);
    EXPECT_EQ(app->panel, nullptr);
    // The folder is checked before a panel is made, so an empty one leaves no window, thumbnail
    // request or key monitor behind.
    EXPECT_EQ(sim.windows.panelsCreated(), 0);
    EXPECT_TRUE(sim.thumbnails.requests.empty());
    EXPECT_EQ(sim.monitors.localMonitorCount(), 0u);
    EXPECT_EQ(app->target, browser) << "the target is remembered before the folder is looked at";
}

// The alert's modal loop still delivers shakes and menu actions: none of them stacks a second
// alert (or opens a dial) inside the first, and once it is dismissed the next shake alerts again.
TEST_F(DialSession, NoSecondAlertWhileTheEmptyFolderAlertIsUp) {
    sim.files.folders[downloads] = {};
    std::size_t shownDuringAlert = 0;
    sim.alert.whileShown = [&](const Alert&) {
        // If a second alert does appear, its callback returns at once, so a failing run ends
        // instead of nesting alerts without limit.
        if (sim.alert.shown.size() > 1) return;
        sim.work.frontmost = browser;
        for (int shake = 0; shake < 5; ++shake) app->shake->onShake();
        // Gives anything the shakes may have put on the queue time to run while the alert is still
        // up.
        sim.queue.runFor(2);
        // A failed ASSERT leaves only this lambda, not the test; shownDuringAlert then stays 0 and
        // the check below fails too.
        ASSERT_TRUE(statusItem().choose({"เทสเปิด dial เดี๋ยวนี้"}));
        // With files present, a call that got through would open a dial, which the panel count
        // below would show.
        fill(downloads, 3);  // files arrive while the alert is up
        app->showDial();
        shownDuringAlert = sim.alert.shown.size();
    };
    app->showDial();

    EXPECT_EQ(shownDuringAlert, 1u);
    EXPECT_EQ(sim.alert.shown.size(), 1u);
    EXPECT_EQ(sim.windows.panelsCreated(), 0);
    EXPECT_EQ(app->target, editor) << "calls turned away leave the target alone";
    EXPECT_FALSE(app->shake->paused);

    // Emptied again, because the callback has filled it.
    sim.files.folders[downloads] = {};
    app->showDial();
    EXPECT_EQ(sim.alert.shown.size(), 2u);
}

TEST_F(DialSession, UnreadableDesktopNamesDesktopInTheAlert) {
    // 1 selects Desktop, which this test never fills.
    sim.store.values["sourceFolder"] = 1;
    app->showDial();
    ASSERT_EQ(sim.alert.shown.size(), 1u);
    EXPECT_EQ(sim.alert.shown[0].messageText, "Desktop ว่าง / อ่านไม่ได้");
}

TEST_F(DialSession, ASecondShakeOrTheMenuItemWhileOpenDoesNothing) {
    fill(downloads, 3);
    app->showDial();
    // Kept to compare identity: the calls below must leave this very view in place, not an equal
    // new one.
    DialView* first = app->dial.get();
    // With another application in front, a call that got as far as remembering the target would
    // change it from the editor.
    sim.work.frontmost = browser;

    app->showDial();
    ASSERT_TRUE(statusItem().choose({"เทสเปิด dial เดี๋ยวนี้"}));
    app->shake->onShake();

    EXPECT_EQ(app->dial.get(), first);
    EXPECT_EQ(sim.windows.panelsCreated(), 1);
    EXPECT_EQ(sim.thumbnails.requests.size(), 3u);
    EXPECT_EQ(sim.monitors.localMonitorCount(), 1u);
    EXPECT_EQ(app->target, editor);
    EXPECT_EQ(soundsPlayed(sim), (std::vector<std::string>{"open"}));
}

TEST_F(DialSession, TheMenuItemOpensTheDial) {
    fill(downloads, 3);
    ASSERT_TRUE(statusItem().choose({"เทสเปิด dial เดี๋ยวนี้"}));
    EXPECT_NE(app->panel, nullptr);
}

TEST_F(DialSession, EscapeClosesAtOnceAndReachesNobodyElse) {
    fill(downloads, 3);
    app->showDial();
    std::vector<std::string> seenLater;
    // Added after the dial's own monitor and so asked after it. It sees only events that the
    // dial's monitor passes on.
    sim.monitors.addLocalMonitor(EventMask::KeyDown, [&](const Event& event) -> std::optional<Event> {
        seenLater.push_back(event.keyCode == KeyCode::Escape ? "esc" : event.charactersIgnoringModifiers);
        return event;
    });
    // Leaves the detector as if in the middle of a shake, so that the resets checked below can't
    // pass on values that were clear already.
    app->shake->reversals = {1.0, 1.1};
    app->shake->lastDir = 1;
    app->shake->lastFire = 5;

    sim.monitors.pressKey(KeyCode::Escape);

    EXPECT_EQ(app->panel, nullptr) << "no dismiss animation: closed before any tick";
    EXPECT_EQ(shownPanel(), nullptr);
    EXPECT_TRUE(seenLater.empty());
    EXPECT_EQ(sim.work.activations, std::vector{editor});
    EXPECT_EQ(sim.app.calls.back(), "deactivate");
    EXPECT_EQ(soundsPlayed(sim), (std::vector<std::string>{"open"})) << "no \"off\"";
    EXPECT_TRUE(app->shake->reversals.empty());
    EXPECT_EQ(app->shake->lastDir, 0);
    EXPECT_EQ(app->shake->lastFire, distantPast);
    EXPECT_FALSE(app->shake->paused);

    // Waits long enough for a delayed paste to show itself.
    sim.queue.runFor(5);
    EXPECT_TRUE(sim.paste.writes.empty());
}

TEST_F(DialSession, OtherKeysPassTheMonitorToTheView) {
    fill(downloads, 3);
    app->showDial();
    std::vector<std::string> seenLater;
    sim.monitors.addLocalMonitor(EventMask::KeyDown, [&](const Event& event) -> std::optional<Event> {
        seenLater.push_back(event.charactersIgnoringModifiers);
        return event;
    });
    // A key without a meaning for the dial leaves it open, and the "2" after it still commits,
    // pasting f1 and f2.
    press("x");
    EXPECT_NE(app->panel, nullptr);
    press("2");
    EXPECT_EQ(seenLater, (std::vector<std::string>{"x", "2"}));
    sim.queue.runFor(10);
    EXPECT_EQ(pastedURLs(), urls(downloads, 1, 2));
}

TEST_F(DialSession, WithoutAKeyMonitorEscapeReachesTheView) {
    fill(downloads, 3);
    // Must come before showDial, which installs the monitor. Launch has already run, so the shake
    // detector isn't affected.
    sim.monitors.refuseMonitors = true;
    app->showDial();
    EXPECT_EQ(app->escMonitor, std::nullopt);
    // No monitor takes the key now, so the view itself has to close the dial.
    sim.monitors.pressKey(KeyCode::Escape);
    EXPECT_EQ(app->panel, nullptr);
}

TEST_F(DialSession, SwitchingToDesktopIsStoredAtOnceAndTheMenuFollows) {
    fill(downloads, 3);
    fill(desktop, 12, "d");
    app->showDial();
    // Answered before the switch but with the queue not yet run, so these thumbnails are still on
    // their way when the folder changes.
    for (std::size_t i = 0; i < 3; ++i) sim.thumbnails.answer(i, SimImage::make("old"));
    const std::size_t before = soundsPlayed(sim).size();

    click(app->dial->tabRects().second.mid());
    EXPECT_EQ(sim.store.integer("sourceFolder"), 1);
    EXPECT_EQ(app->dial->sourceTab, 1);
    EXPECT_EQ(app->dial->sourceLabel, "Desktop");
    // Desktop holds twelve files, but the dial stops at ten; the requests therefore go from 3 to
    // 13.
    EXPECT_EQ(app->dial->available, 10);
    EXPECT_TRUE(app->dial->thumbs.empty());
    EXPECT_EQ(sim.thumbnails.requests.size(), 13u);
    EXPECT_EQ(sim.thumbnails.requests.back().file.parent_path(), desktop);
    // Compared with the count before the click, which already includes the opening sound.
    EXPECT_EQ(soundsPlayed(sim).size(), before + 1);
    EXPECT_EQ(soundsPlayed(sim).back(), "tick");

    // The first folder's late thumbnails must not land over the new ones.
    sim.queue.runFor(0.01);
    EXPECT_TRUE(app->dial->thumbs.empty());

    sim.monitors.pressKey(KeyCode::Escape);
    EXPECT_EQ(sim.store.integer("sourceFolder"), 1) << "kept after a cancel";
    // The check marks are looked at after opening the menu, which brings them in line with the
    // store.
    statusItem().open();
    EXPECT_EQ(app->srcSubmenu->items()[0]->state(), ControlState::Off);
    EXPECT_EQ(app->srcSubmenu->items()[1]->state(), ControlState::On);

    app->showDial();
    EXPECT_EQ(app->dial->sourceTab, 1);
    EXPECT_EQ(app->dial->sourceLabel, "Desktop");
}

TEST_F(DialSession, SwitchingToAnUnreadableFolderShowsNoSegmentsAndNoAlert) {
    fill(downloads, 3);
    app->showDial();
    // Desktop was never filled. Unlike opening on such a folder, switching to it keeps the dial
    // open and shows no alert.
    click(app->dial->tabRects().second.mid());
    EXPECT_EQ(app->dial->available, 0);
    EXPECT_TRUE(sim.alert.shown.empty());
    EXPECT_NE(app->panel, nullptr);
}

TEST_F(DialSession, OutOfRangeSwitchDoesNothing) {
    fill(downloads, 3);
    app->showDial();
    // Taken after opening, so only writes made by the switches below count.
    const int writes = sim.store.writes;
    for (std::int64_t folder : {2, -1, 99}) app->dial->onSwitchSource(folder);
    EXPECT_EQ(sim.store.writes, writes);
    EXPECT_EQ(app->dial->sourceTab, 0);
    EXPECT_EQ(sim.thumbnails.requests.size(), 3u);
}

TEST_F(DialSession, DismissalClosesAfterItsAnimation) {
    fill(downloads, 3);
    app->showDial();
    // Lets the dial finish appearing before the pointer moves.
    sim.queue.runFor(0.3);
    // This point is 160 from the centre, well outside the ring of radius 112, so it starts a
    // dismissal. The panel is still there right after the move and goes once the animation has
    // run.
    app->dial->mouseMoved({EventType::MouseMoved, {160, 320}, -1, {}});
    EXPECT_NE(app->panel, nullptr);
    sim.queue.runFor(1);
    EXPECT_EQ(app->panel, nullptr);
    EXPECT_EQ(sim.work.activations, std::vector{editor});
    EXPECT_TRUE(sim.paste.writes.empty());
}

TEST_F(DialSession, LateThumbnailsAfterClosingAreDropped) {
    fill(downloads, 3);
    app->showDial();
    // Held weakly, so that it expires only if neither the unanswered requests nor the queue keeps
    // the closed view alive.
    std::weak_ptr<DialView> view = app->dial;
    sim.monitors.pressKey(KeyCode::Escape);
    for (std::size_t i = 0; i < 3; ++i) sim.thumbnails.answer(i, SimImage::make("late"));
    sim.queue.runFor(0.1);
    EXPECT_TRUE(view.expired());
}

// Thumbnails nobody will see are not made: a switch drops the other folder's, closing the dial
// (by Escape, a dismissal or a choice) drops all.
TEST_F(DialSession, ThumbnailWorkStopsWhenItsFolderIsNoLongerShown) {
    fill(downloads, 3);
    fill(desktop, 2, "d");
    // Reads the stop state of the requests from index from up to but not including to, afresh on
    // each call, so that one range can be checked before and after an event.
    const auto stopped = [&](std::size_t from, std::size_t to) {
        std::vector<bool> result;
        for (std::size_t i = from; i < to; ++i) result.push_back(sim.thumbnails.requests[i].stop.stop_requested());
        return result;
    };
    app->showDial();
    ASSERT_EQ(sim.thumbnails.requests.size(), 3u);
    EXPECT_EQ(stopped(0, 3), std::vector<bool>(3, false));
    app->dial->onSwitchSource(1);
    ASSERT_EQ(sim.thumbnails.requests.size(), 5u);
    EXPECT_EQ(stopped(0, 3), std::vector<bool>(3, true)) << "Downloads' after the switch";
    EXPECT_EQ(stopped(3, 5), std::vector<bool>(2, false));

    sim.monitors.pressKey(KeyCode::Escape);
    EXPECT_EQ(stopped(3, 5), std::vector<bool>(2, true)) << "after Escape";

    app->showDial();
    // The stored source is still Desktop after the switch, so the new dial asks for its two files,
    // at indexes 5 and 6.
    ASSERT_EQ(sim.thumbnails.requests.size(), 7u);
    EXPECT_EQ(stopped(5, 7), std::vector<bool>(2, false)) << "a new dial's work goes ahead";
    press("1");
    sim.queue.runFor(1.0);
    EXPECT_EQ(stopped(5, 7), std::vector<bool>(2, true)) << "after a choice";
}

TEST_F(DialSession, TheDialOpensCentredOnThePointerEvenOffScreen) {
    fill(downloads, 3);
    sim.monitors.pointer = {10, 5};
    app->showDial();
    // 10 - 160 = -150 and 5 - 160 = -155. The frame isn't pushed back onto the screen, so the
    // centre stays under the pointer.
    EXPECT_EQ(app->panel->frame(), (Rect{-150, -155, 320, 320}));
}

TEST_F(DialSession, NoFrontmostApplicationActivatesNothing) {
    fill(downloads, 3);
    sim.work.frontmost.reset();
    app->showDial();
    press("1");
    sim.queue.runFor(10);
    EXPECT_TRUE(sim.work.activations.empty());
    // The files are pasted even without an application to bring back; f2 is the newest of f0 to
    // f2.
    EXPECT_EQ(pastedURLs(), urls(downloads, 2, 2));
}

TEST_F(DialSession, AShakeOpensTheDialAndClosingResetsTheDetector) {
    fill(downloads, 3);
    sim.queue.runFor(1);
    // Quick horizontal strokes: well over the reversal count of the first-launch mode.
    double x = 600;
    // Even strokes go right and odd ones left, 40 points each in 0.04 s. The loop ends after the
    // stroke that opened the dial, or after eight.
    for (int stroke = 0; stroke < 8 && !app->panel; ++stroke) {
        for (int step = 0; step < 4; ++step) {
            x += (stroke % 2 ? -10 : 10);
            sim.monitors.movePointer({x, 400});
            sim.queue.runFor(0.01);
        }
    }
    ASSERT_NE(app->panel, nullptr);
    EXPECT_TRUE(app->shake->paused);
    sim.monitors.pressKey(KeyCode::Escape);
    EXPECT_FALSE(app->shake->paused);
    EXPECT_EQ(app->shake->lastFire, distantPast);
}

}  // namespace
}  // namespace tavi
