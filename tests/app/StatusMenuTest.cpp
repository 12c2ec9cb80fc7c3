/*
 * Launches the controller and works its status menu as a user would, by titles, then checks the
 * stored settings, the check marks, the running shake mode and the sounds. Choosing an entry
 * writes its tag to the store, moves the check mark and ticks; opening the menu reads the current
 * settings again, so changes made elsewhere show up. Some tests call the controller's actions
 * directly, or outlive the controller, to cover input that the menu itself doesn't produce. Launch
 * has to come first, since the helpers reach the menu through the status item it creates.
 */
#include <gtest/gtest.h>

#include "app/MenuHeaderView.h"
#include "support/AppFixture.h"

namespace tavi {
namespace {

class StatusMenu : public AppFixture {
protected:
    Menu& menu() { return *statusItem().menu; }
    // Counts the header view and the separators too: 0 is the header, 1 a separator, 2 opens the
    // dial, 3 to 5 are the source, shake mode and sound entries. at() throws if there are fewer.
    MenuItem& item(std::size_t i) { return *menu().items().at(i); }
    Menu& sources() { return *item(3).submenu; }
    Menu& modes() { return *item(4).submenu; }
    MenuItem& soundItem() { return item(5); }

    // The check marks in menu order, so that one comparison shows both which entry is checked and
    // that the others aren't.
    static std::vector<ControlState> states(const Menu& m) {
        std::vector<ControlState> result;
        for (const auto& entry : m.items()) result.push_back(entry->state());
        return result;
    }
    // Takes one title per menu level, so two titles choose an entry of a submenu.
    bool choose(std::vector<std::string> titles) { return statusItem().choose(titles); }
};

constexpr ControlState On = ControlState::On;
constexpr ControlState Off = ControlState::Off;

TEST_F(StatusMenu, ItemsTitlesKeysAndTagsInOrder) {
    launch();
    ASSERT_EQ(statusItem().title, "t.");
    EXPECT_EQ(statusItem().titleFont, Font::monospaced(15, FontWeight::Bold));
    EXPECT_EQ(statusItem().toolTip, "Tavi — shake to grab recent files");

    struct Row {
        std::string title;
        std::string key;
        bool separator;
        bool hasSubmenu;
    };
    const std::vector<Row> rows = {
        {"", "", false, false},
        {"", "", true, false},
        {"เทสเปิด dial เดี๋ยวนี้", "y", false, false},
        {"โฟลเดอร์ต้นทาง", "", false, true},
        {"ความไวเขย่า", "", false, true},
        {"เสียงคลิก", "", false, false},
        {"เปิด Accessibility settings", "", false, false},
        {"เปิด Full Disk Access (สำหรับ Desktop)", "", false, false},
        {"", "", true, false},
        {"Quit Tavi", "q", false, false},
    };
    // Must stop the test on a mismatch, because the loop uses the same index for the menu and the
    // expected rows.
    ASSERT_EQ(menu().items().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(item(i).title, rows[i].title);
        EXPECT_EQ(item(i).keyEquivalent, rows[i].key);
        EXPECT_EQ(item(i).isSeparator, rows[i].separator);
        EXPECT_EQ(item(i).submenu != nullptr, rows[i].hasSubmenu);
    }

    // Gives null if the item has no view or a view of another type, which the next check reports.
    auto* header = dynamic_cast<MenuHeaderView*>(item(0).view.get());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->frame(), (Rect{0, 0, 250, 50}));

    // The numbers are the items' tags, and they equal the values written to the store when an
    // entry is chosen.
    const std::vector<std::pair<std::string, std::int64_t>> sourceRows = {{"Downloads", 0}, {"Desktop", 1}};
    const std::vector<std::pair<std::string, std::int64_t>> modeRows = {
        {"ไว (สะบัดเบาๆ)", 0}, {"กลาง", 1}, {"หนืด (กันเด้งเอง)", 2}};
    for (auto [submenu, expected] : {std::pair{&sources(), sourceRows}, std::pair{&modes(), modeRows}}) {
        ASSERT_EQ(submenu->items().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(submenu->items()[i]->title, expected[i].first);
            EXPECT_EQ(submenu->items()[i]->tag, expected[i].second);
            EXPECT_EQ(submenu->items()[i]->keyEquivalent, "");
        }
    }
    // The controller's own pointers must lead to the very objects in the menu, or updating the
    // check marks through them would change nothing the user sees.
    EXPECT_EQ(app->srcSubmenu.get(), &sources());
    EXPECT_EQ(app->modeSubmenu.get(), &modes());
    EXPECT_EQ(app->soundItem.get(), &soundItem());
}

TEST_F(StatusMenu, WithoutAButtonTheMenuIsStillAttached) {
    // Set before launch, which is when the item is made. Title and tooltip belong to the button
    // and stay empty, but the menu must still be there for the user to reach.
    sim.bar.itemsHaveButtons = false;
    launch();
    EXPECT_EQ(statusItem().title, "");
    EXPECT_EQ(statusItem().toolTip, "");
    ASSERT_NE(statusItem().menu, nullptr);
    EXPECT_EQ(menu().items().size(), 10u);
}

// One start from stored settings and what must follow from it. An empty optional means that the
// key isn't stored at all, not that it holds something other than a number.
struct StoredSettings {
    std::optional<std::int64_t> shakeMode;
    std::optional<std::int64_t> sourceFolder;
    ShakeMode runningMode;
    std::vector<ControlState> sourceChecks;
    std::vector<ControlState> modeChecks;
    friend void PrintTo(const StoredSettings& c, std::ostream* out) {
        const auto stored = [out](const char* key, const std::optional<std::int64_t>& value) {
            *out << key << ' ';
            if (value) *out << *value;
            else *out << "absent";
        };
        stored("shakeMode", c.shakeMode);
        *out << ", ";
        stored("sourceFolder", c.sourceFolder);
    }
};

// StatusMenu is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class StatusMenuAtLaunch : public StatusMenu, public ::testing::WithParamInterface<StoredSettings> {};

TEST_P(StatusMenuAtLaunch, ChecksFollowTheStoredSettingsWhichStayAsStored) {
    const StoredSettings& c = GetParam();
    // An absent setting is left out of the store instead of being written as 0, so the defaults
    // are really put to the test.
    if (c.shakeMode) sim.store.values["shakeMode"] = *c.shakeMode;
    if (c.sourceFolder) sim.store.values["sourceFolder"] = *c.sourceFolder;
    launch();
    EXPECT_EQ(app->shake->mode, c.runningMode);
    EXPECT_EQ(states(sources()), c.sourceChecks);
    EXPECT_EQ(states(modes()), c.modeChecks);
    EXPECT_EQ(soundItem().state(), On);
    // Opening refreshes the check marks, and this must give the same result as launch did.
    statusItem().open();
    EXPECT_EQ(states(sources()), c.sourceChecks);
    EXPECT_EQ(states(modes()), c.modeChecks);
    EXPECT_EQ(sim.store.writes, 0);
    // The store reads an absent key as 0, hence value_or(0). Out-of-range values such as 5 or -1
    // must read back unchanged.
    EXPECT_EQ(sim.store.integer("shakeMode"), c.shakeMode.value_or(0));
    EXPECT_EQ(sim.store.integer("sourceFolder"), c.sourceFolder.value_or(0));
}

// A stored mode of 5 or -1 runs and is checked as medium, while an absent one is sensitive. A
// source of 7 or -1 is checked as Downloads.
INSTANTIATE_TEST_SUITE_P(Cases, StatusMenuAtLaunch,
                         ::testing::Values(StoredSettings{{}, {}, ShakeMode::sensitive, {On, Off}, {On, Off, Off}},
                                           StoredSettings{5, {}, ShakeMode::medium, {On, Off}, {Off, On, Off}},
                                           StoredSettings{-1, {}, ShakeMode::medium, {On, Off}, {Off, On, Off}},
                                           StoredSettings{2, 1, ShakeMode::firm, {Off, On}, {Off, Off, On}},
                                           StoredSettings{{}, 7, ShakeMode::sensitive, {On, Off}, {On, Off, Off}},
                                           StoredSettings{{}, -1, ShakeMode::sensitive, {On, Off}, {On, Off, Off}}));

TEST_F(StatusMenu, ChoosingASourceWritesItChecksItAloneAndTicks) {
    launch();
    ASSERT_TRUE(choose({"โฟลเดอร์ต้นทาง", "Desktop"}));
    EXPECT_EQ(sim.store.integer("sourceFolder"), 1);
    EXPECT_EQ(states(sources()), (std::vector{Off, On}));
    EXPECT_EQ(soundsPlayed(sim), (std::vector<std::string>{"tick"}));

    // The checked entry again: written again, same states, another tick.
    ASSERT_TRUE(choose({"โฟลเดอร์ต้นทาง", "Desktop"}));
    // The second choice is written although the value is the same, so the count goes from 1 to 2.
    EXPECT_EQ(sim.store.writes, 2);
    EXPECT_EQ(states(sources()), (std::vector{Off, On}));
    EXPECT_EQ(soundsPlayed(sim), (std::vector<std::string>{"tick", "tick"}));

    ASSERT_TRUE(choose({"โฟลเดอร์ต้นทาง", "Downloads"}));
    EXPECT_EQ(sim.store.integer("sourceFolder"), 0);
    EXPECT_EQ(states(sources()), (std::vector{On, Off}));
}

TEST_F(StatusMenu, ChoosingFirmTakesEffectAtOnceAndIsStored) {
    launch();
    ASSERT_TRUE(choose({"ความไวเขย่า", "หนืด (กันเด้งเอง)"}));
    // The running detector takes the new mode without a restart, besides its being stored as 2.
    EXPECT_EQ(app->shake->mode, ShakeMode::firm);
    EXPECT_EQ(sim.store.integer("shakeMode"), 2);
    EXPECT_EQ(states(modes()), (std::vector{Off, Off, On}));
    EXPECT_EQ(soundsPlayed(sim), (std::vector<std::string>{"tick"}));
}

// Tags outside the lists (as a foreign or corrupted item would carry) change nothing at all.
TEST_F(StatusMenu, OutOfRangeTagsDoNothing) {
    launch();
    const auto sourcesBefore = states(sources());
    const auto modesBefore = states(modes());
    // 2 lies outside the two sources but is a valid shake mode, so it is tried on the source only.
    for (std::int64_t tag : {2, 3, 100, -1}) {
        MenuItem& source = *sources().items()[1];
        source.tag = tag;
        // Called directly, with the tag already altered, because choosing by title would go
        // through the menu.
        app->setSource(source);
        if (tag > 2 || tag < 0) {
            MenuItem& mode = *modes().items()[2];
            mode.tag = tag;
            app->setMode(mode);
        }
    }
    EXPECT_EQ(sim.store.writes, 0);
    EXPECT_EQ(app->shake->mode, ShakeMode::sensitive);
    EXPECT_EQ(states(sources()), sourcesBefore);
    EXPECT_EQ(states(modes()), modesBefore);
    EXPECT_TRUE(soundsPlayed(sim).empty());
}

TEST_F(StatusMenu, ClickSoundSwitchesOffSilentlyAndOnWithAPick) {
    launch();
    ASSERT_TRUE(choose({"เสียงคลิก"}));
    EXPECT_FALSE(Sound::shared().enabled);
    EXPECT_EQ(soundItem().state(), Off);
    // Switching off makes no sound, not even the tick that the other entries give.
    EXPECT_TRUE(soundsPlayed(sim).empty());
    // The sound setting lives in the shared Sound object only; switching it writes nothing to the
    // store.
    EXPECT_EQ(sim.store.writes, 0);

    ASSERT_TRUE(choose({"เสียงคลิก"}));
    EXPECT_TRUE(Sound::shared().enabled);
    EXPECT_EQ(soundItem().state(), On);
    // Sound has to be enabled again before the pick is played, so hearing it confirms the new
    // state.
    EXPECT_EQ(soundsPlayed(sim), (std::vector<std::string>{"pick"}));
}

TEST_F(StatusMenu, OpeningTheMenuPicksUpChangesMadeElsewhere) {
    launch();
    // These changes bypass the menu's actions, so the check marks are out of date until the menu
    // is opened.
    sim.store.values["sourceFolder"] = 1;
    app->shake->mode = ShakeMode::medium;
    Sound::shared().enabled = false;
    statusItem().open();
    EXPECT_EQ(states(sources()), (std::vector{Off, On}));
    EXPECT_EQ(states(modes()), (std::vector{Off, On, Off}));
    EXPECT_EQ(soundItem().state(), Off);
    EXPECT_TRUE(soundsPlayed(sim).empty());
}

TEST_F(StatusMenu, PermissionItemsPromptAndOpenTheSettingsAddress) {
    sim.trust.trusted = false;
    sim.alert.shown.clear();
    launch();
    // Launch has already checked trust once, so the menu entry is measured against the counts
    // after it.
    const int checks = sim.trust.checks;
    const int prompts = sim.trust.prompts;
    ASSERT_TRUE(choose({"เปิด Accessibility settings"}));
    EXPECT_EQ(sim.trust.checks, checks + 1);
    EXPECT_EQ(sim.trust.prompts, prompts + 1);
    // The entry brings up the system's prompt and doesn't show Tavi's own alert again.
    EXPECT_EQ(sim.alert.shown.size(), 1u) << "only the launch alert";

    ASSERT_TRUE(choose({"เปิด Full Disk Access (สำหรับ Desktop)"}));
    EXPECT_EQ(sim.work.openedURLs,
              (std::vector<std::string>{"x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"}));
    EXPECT_TRUE(soundsPlayed(sim).empty());
}

TEST_F(StatusMenu, QuitGoesThroughTheApplicationObject) {
    launch();
    ASSERT_TRUE(choose({"Quit Tavi"}));
    EXPECT_TRUE(sim.app.terminated);
}

TEST_F(StatusMenu, ActionsDoNothingOnceTheControllerIsGone) {
    launch();
    // Taken out of the controller so that the item and its menu outlive it.
    auto item = std::move(app->statusItem);
    app.reset();
    // The plain item type is cast to the simulated one, which is what offers choose.
    auto* sim_item = static_cast<SimStatusItem*>(item.get());
    // Still true, because the entry is found and its action called; the action then finds no
    // controller and does nothing.
    EXPECT_TRUE(sim_item->choose({"โฟลเดอร์ต้นทาง", "Desktop"}));
    EXPECT_TRUE(sim_item->choose({"เทสเปิด dial เดี๋ยวนี้"}));
    EXPECT_EQ(sim.store.writes, 0);
    EXPECT_EQ(sim.windows.panelsCreated(), 0);
}

}  // namespace
}  // namespace tavi
