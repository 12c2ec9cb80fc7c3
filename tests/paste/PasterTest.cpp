#include "paste/Paster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "files/FileURL.h"
#include "platform/Events.h"
#include "platform/sim/SimPlatform.h"

namespace tavi {
namespace {

using std::filesystem::path;

// One effect of a run, in milliseconds since `deliver` was called: a pasteboard write (the
// written file's URL) or a posted key ("down" / "up").
struct Effect {
    long ms;
    std::string what;
    friend bool operator==(const Effect&, const Effect&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Effect& e) { return out << e.ms << " " << e.what; }
};

class PasterTest : public ::testing::Test {
protected:
    static std::vector<path> files(int n, const std::string& prefix = "f") {
        std::vector<path> list;
        for (int i = 0; i < n; ++i) list.push_back("/home/me/Downloads/" + prefix + std::to_string(i));
        return list;
    }

    static std::string write(const path& file) { return "write " + fileURL(file); }

    long msSinceStart(TimePoint t) const { return std::lround((t - start) * 1000); }

    // Every write and key event, merged in time order (writes first on a tie, as they cannot
    // coincide with keys of the same run).
    std::vector<Effect> effects() const {
        std::vector<Effect> out;
        std::size_t w = 0, k = 0;
        const auto& writes = sim.paste.writes;
        const auto& keys = sim.keys.posted;
        while (w < writes.size() || k < keys.size()) {
            if (k == keys.size() || (w < writes.size() && writes[w].time <= keys[k].time)) {
                std::string urls;
                for (const auto& item : writes[w].items) urls += item.representations.at(0).second;
                out.push_back({msSinceStart(writes[w].time), "write " + urls});
                ++w;
            } else {
                out.push_back({msSinceStart(keys[k].time), keys[k].event.keyDown ? "down" : "up"});
                ++k;
            }
        }
        return out;
    }

    // The effects of an undisturbed run over `list` that starts at `offsetMs`.
    static std::vector<Effect> undisturbedRun(const std::vector<path>& list, long offsetMs = 0) {
        std::vector<Effect> out;
        for (std::size_t i = 0; i < list.size(); ++i) {
            long writeAt = offsetMs + 120 + 540 * static_cast<long>(i);
            out.push_back({writeAt, write(list[i])});
            out.push_back({writeAt + 200, "down"});
            out.push_back({writeAt + 200, "up"});
        }
        return out;
    }

    SimPlatform sim;
    TimePoint start = sim.queue.now();
};

TEST_F(PasterTest, PastesEachFileAloneOnAFixedTimeline) {
    for (int n : {1, 3, 10}) {
        SCOPED_TRACE(n);
        sim.paste.writes.clear();
        sim.keys.posted.clear();
        start = sim.queue.now();
        auto list = files(n);

        Paster::deliver(list, std::nullopt);
        sim.queue.runUntilIdle();

        EXPECT_EQ(effects(), undisturbedRun(list));
        for (const auto& w : sim.paste.writes) EXPECT_EQ(w.items.size(), 1u);
        EXPECT_EQ(sim.queue.pendingBlocks(), 0u);
    }
    // The ten-file run ends with its last keystroke at 5.18 s.
    EXPECT_EQ(msSinceStart(sim.keys.posted.back().time), 5180);
}

TEST_F(PasterTest, EveryKeystrokeIsCommandVFromASourceOfItsOwn) {
    constexpr std::uint64_t shiftAndOption = 0x20000 | 0x80000;
    sim.keys.heldFlags = shiftAndOption;  // replaced, not combined
    Paster::deliver(files(3), std::nullopt);
    sim.queue.runUntilIdle();

    ASSERT_EQ(sim.keys.posted.size(), 6u);
    for (std::size_t i = 0; i < sim.keys.posted.size(); ++i) {
        const KeyEvent& e = sim.keys.posted[i].event;
        EXPECT_EQ(e.virtualKey, KeyCode::V);
        EXPECT_EQ(e.flags, KeyFlag::Command);
        EXPECT_EQ(e.keyDown, i % 2 == 0);
    }
    EXPECT_EQ(sim.keys.sourcesCreated, 3);
    EXPECT_EQ(sim.keys.liveSources, 0);
}

TEST_F(PasterTest, TheNewestFileStaysOnThePasteboard) {
    auto list = files(3);
    Paster::deliver(list, std::nullopt);
    sim.queue.runUntilIdle();

    ASSERT_EQ(sim.paste.contents.size(), 1u);
    EXPECT_EQ(sim.paste.contents[0].representations.at(0).second, fileURL(list.back()));
    EXPECT_EQ(sim.paste.clears, 3);
}

TEST_F(PasterTest, ActivatesTheTargetAtOnceAndOnlyOnce) {
    sim.work.frontmost = ApplicationHandle{1};
    Paster::deliver(files(3), ApplicationHandle{7});

    ASSERT_EQ(sim.work.activations.size(), 1u);
    EXPECT_EQ(sim.work.activations[0], ApplicationHandle{7});
    EXPECT_TRUE(sim.paste.writes.empty());  // everything else comes later

    sim.queue.runUntilIdle();
    EXPECT_EQ(sim.work.activations.size(), 1u);
    EXPECT_EQ(sim.keys.posted.size(), 6u);
}

TEST_F(PasterTest, WithoutATargetActivatesNothingAndStillPastes) {
    auto list = files(2);
    Paster::deliver(list, std::nullopt);
    sim.queue.runUntilIdle();

    EXPECT_TRUE(sim.work.activations.empty());
    EXPECT_EQ(effects(), undisturbedRun(list));
}

TEST_F(PasterTest, AnEmptyListDoesNothing) {
    Paster::deliver({}, ApplicationHandle{7});
    EXPECT_EQ(sim.queue.pendingBlocks(), 0u);
    sim.queue.runUntilIdle();

    EXPECT_TRUE(sim.work.activations.empty());
    EXPECT_EQ(sim.paste.clears, 0);
    EXPECT_TRUE(sim.paste.writes.empty());
    EXPECT_TRUE(sim.keys.posted.empty());
}

// A failure loses that keystroke or its half; the run keeps its timeline for the other files. A
// refused write types nothing: the key would paste whatever the clipboard held before.
TEST(PasterFailureTest, FailuresAreSkippedAndTheRunGoesOn) {
    struct Case {
        const char* name;
        bool failSource, failKeyDown, failKeyUp, refuseWrites;
        std::vector<const char*> keysPerFile;
    };
    const Case cases[] = {
        {"no event source", true, false, false, false, {}},
        {"no key-down event", false, true, false, false, {"up"}},
        {"no key-up event", false, false, true, false, {"down"}},
        {"refused write", false, false, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlatform fresh;
        fresh.keys.failSource = c.failSource;
        fresh.keys.failKeyDown = c.failKeyDown;
        fresh.keys.failKeyUp = c.failKeyUp;
        fresh.paste.refuseWrites = c.refuseWrites;
        const TimePoint t0 = fresh.queue.now();
        Paster::deliver({"/tmp/a", "/tmp/b", "/tmp/c"}, std::nullopt);
        fresh.queue.runUntilIdle();

        ASSERT_EQ(fresh.paste.writes.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(std::lround((fresh.paste.writes[i].time - t0) * 1000), 120 + 540 * static_cast<long>(i));
        }
        ASSERT_EQ(fresh.keys.posted.size(), 3 * c.keysPerFile.size());
        for (std::size_t i = 0; i < fresh.keys.posted.size(); ++i) {
            const auto& posted = fresh.keys.posted[i];
            const std::size_t file = i / c.keysPerFile.size();
            EXPECT_EQ(std::lround((posted.time - t0) * 1000), 320 + 540 * static_cast<long>(file));
            EXPECT_EQ(posted.event.keyDown, std::string(c.keysPerFile[i % c.keysPerFile.size()]) == "down");
            EXPECT_EQ(posted.event.flags, KeyFlag::Command);
        }
        EXPECT_EQ(fresh.keys.liveSources, 0);
    }
}

// Another client takes the clipboard at `takenAtMs`; only a key that would paste its content
// is skipped, and the run goes on with the next file on its usual timeline.
TEST_F(PasterTest, AKeystrokeIsTypedOnlyOntoTheAgentsOwnOffer) {
    struct Case {
        const char* name;
        long takenAtMs;
        std::vector<int> filesPasted;
    };
    const Case cases[] = {
        {"between the first write and its keystroke", 200, {1, 2}},
        {"between the second write and its keystroke", 700, {0, 2}},
        {"between a keystroke and the next write", 400, {0, 1, 2}},
    };
    const PasteboardItem secret{{{PasteboardType::PlainText, "a password copied before"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlatform fresh;
        const TimePoint t0 = fresh.queue.now();
        const auto list = files(3);
        Paster::deliver(list, std::nullopt);
        fresh.queue.runFor(c.takenAtMs / 1000.0);
        fresh.paste.takenByAnotherClient({secret});
        fresh.queue.runUntilIdle();

        EXPECT_EQ(fresh.paste.writes.size(), 3u);
        std::vector<long> keyDowns;
        for (const auto& posted : fresh.keys.posted)
            if (posted.event.keyDown) keyDowns.push_back(std::lround((posted.time - t0) * 1000));
        std::vector<long> expected;
        for (int file : c.filesPasted) expected.push_back(320 + 540 * file);
        EXPECT_EQ(keyDowns, expected);
        EXPECT_EQ(fresh.keys.posted.size(), 2 * expected.size());
    }
}

constexpr PasteShortcut controlShiftV{KeyCode::V, KeyFlag::Command | KeyFlag::Shift, false};
constexpr PasteShortcut shiftInsertFromPrimary{KeyCode::Insert, KeyFlag::Shift, true};

// The user moves between an editor, a terminal and xterm during the run: each keystroke is the
// shortcut of the application in front when it is typed, and only xterm's file goes to the
// primary selection.
TEST_F(PasterTest, EachKeystrokeIsThePasteShortcutOfTheApplicationInFrontThen) {
    const ApplicationHandle editor{1}, terminal{2}, xterm{3};
    sim.work.pasteShortcuts = {{terminal.id, controlShiftV}, {xterm.id, shiftInsertFromPrimary}};
    sim.keys.heldFlags = KeyFlag::Command;  // replaced, not combined
    const auto list = files(3);
    Paster::deliver(list, std::nullopt);
    for (const ApplicationHandle front : {editor, terminal, xterm}) {
        sim.work.frontmost = front;
        sim.queue.runFor(0.54);
    }
    sim.queue.runUntilIdle();

    EXPECT_EQ(effects(), undisturbedRun(list));
    const PasteShortcut expected[] = {PasteShortcut{}, controlShiftV, shiftInsertFromPrimary};
    ASSERT_EQ(sim.keys.posted.size(), 6u);
    for (std::size_t i = 0; i < sim.keys.posted.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sim.keys.posted[i].event.virtualKey, expected[i / 2].virtualKey);
        EXPECT_EQ(sim.keys.posted[i].event.flags, expected[i / 2].flags);
    }
    ASSERT_EQ(sim.primary.writes.size(), 1u);
    EXPECT_EQ(sim.primary.writes[0].items, sim.paste.writes[2].items);
    EXPECT_EQ(msSinceStart(sim.primary.writes[0].time), 120 + 2 * 540);
}

// For a shortcut that pastes the primary selection, the agent's offer must be on it and on the
// clipboard; the user switching windows between a write and its keystroke is judged by the
// window in front at the keystroke. `change` happens 200 ms into the run, between the first
// write and its keystroke.
TEST(PasterPrimarySelectionTest, AKeystrokeIsTypedOnlyWhereWhatItPastesIsTheAgentsOffer) {
    const ApplicationHandle editor{1}, xterm{2};
    const PasteboardItem secret{{{PasteboardType::PlainText, "a password selected before"}}};
    struct Case {
        const char* name;
        ApplicationHandle front;
        std::function<void(SimPlatform&)> change;
        std::vector<int> virtualKeys;  // one per file, 0 for none
    };
    const Case cases[] = {
        {"xterm throughout", xterm, [](SimPlatform&) {}, {KeyCode::Insert, KeyCode::Insert}},
        {"another client selects text",
         xterm,
         [&](SimPlatform& p) { p.primary.takenByAnotherClient({secret}); },
         {0, KeyCode::Insert}},
        {"another client copies",
         xterm,
         [&](SimPlatform& p) { p.paste.takenByAnotherClient({secret}); },
         {0, KeyCode::Insert}},
        {"the user switches to xterm", editor, [&](SimPlatform& p) { p.work.frontmost = xterm; }, {0, KeyCode::Insert}},
        {"the user switches away from xterm",
         xterm,
         [&](SimPlatform& p) { p.work.frontmost = editor; },
         {KeyCode::V, KeyCode::V}},
        {"the selection refuses the write",
         xterm,
         [](SimPlatform& p) { p.primary.refuseWrites = true; },
         {KeyCode::Insert, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlatform fresh;
        fresh.work.pasteShortcuts = {{xterm.id, shiftInsertFromPrimary}};
        fresh.work.frontmost = c.front;
        const TimePoint t0 = fresh.queue.now();
        Paster::deliver({"/tmp/a", "/tmp/b"}, std::nullopt);
        fresh.queue.runFor(0.2);
        c.change(fresh);
        fresh.queue.runUntilIdle();

        std::vector<int> keys(2, 0);
        for (const auto& posted : fresh.keys.posted) {
            if (!posted.event.keyDown) continue;
            const long file = (std::lround((posted.time - t0) * 1000) - 320) / 540;
            keys.at(static_cast<std::size_t>(file)) = posted.event.virtualKey;
        }
        EXPECT_EQ(keys, c.virtualKeys);
        EXPECT_EQ(fresh.keys.posted.size(), 2 * static_cast<std::size_t>(std::count_if(
                                                    keys.begin(), keys.end(), [](int key) { return key != 0; })));
    }
}

// The target closes at `quitAtMs`: nothing more is written or typed, so no other window gets
// the rest of the run.
TEST_F(PasterTest, TheRunStopsOnceItsTargetHasGone) {
    struct Case {
        const char* name;
        long quitAtMs;
        std::size_t writes, keystrokes;
    };
    const Case cases[] = {
        {"before the first write", 50, 0, 0},
        {"between a write and its keystroke", 200, 1, 0},
        {"after the first keystroke", 400, 1, 1},
        {"after the fourth keystroke", 2000, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlatform fresh;
        const ApplicationHandle editor{7}, browser{8};
        fresh.work.frontmost = browser;
        Paster::deliver(files(5), editor);
        fresh.queue.runFor(c.quitAtMs / 1000.0);
        fresh.work.quit.push_back(editor);
        fresh.work.frontmost = browser;  // the window manager brings another window forward
        fresh.queue.runUntilIdle();

        EXPECT_EQ(fresh.paste.writes.size(), c.writes);
        EXPECT_EQ(fresh.keys.posted.size(), 2 * c.keystrokes);
        EXPECT_EQ(fresh.queue.pendingBlocks(), 0u);
    }
}

TEST_F(PasterTest, WithoutATargetAnApplicationQuittingDoesNotStopTheRun) {
    sim.work.frontmost = ApplicationHandle{7};
    auto list = files(3);
    Paster::deliver(list, std::nullopt);
    sim.queue.runFor(0.4);
    sim.work.quit.push_back(ApplicationHandle{7});
    sim.work.frontmost = ApplicationHandle{8};
    sim.queue.runUntilIdle();

    EXPECT_EQ(effects(), undisturbedRun(list));
}

TEST_F(PasterTest, TwoRunsInterleave) {
    auto first = files(3, "a");
    auto second = files(2, "b");

    Paster::deliver(first, std::nullopt);
    sim.queue.runFor(0.5);
    Paster::deliver(second, std::nullopt);
    sim.queue.runUntilIdle();

    auto expected = undisturbedRun(first);
    auto other = undisturbedRun(second, 500);
    expected.insert(expected.end(), other.begin(), other.end());
    std::stable_sort(expected.begin(), expected.end(), [](const Effect& x, const Effect& y) { return x.ms < y.ms; });
    EXPECT_EQ(effects(), expected);
    // The first run wrote last.
    EXPECT_EQ(sim.paste.contents.at(0).representations.at(0).second, fileURL(first.back()));
}

}  // namespace
}  // namespace tavi
