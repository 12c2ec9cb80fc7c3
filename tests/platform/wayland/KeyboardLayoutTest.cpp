// The paste shortcuts typed through KWin's fake input under the user's keyboard layouts, as a
// native window reads them: KWin takes the layouts from kxkbrc and reads it again when told, as
// when the user changes them in System Settings.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/FakeInputKeyEvents.h"
#include "platform/wayland/SeatKeymap.h"
#include "support/KWinLayouts.h"
#include "support/WaylandPasteTarget.h"
#include "tests/platform/wayland/WaylandTest.h"

namespace tavi {
namespace {

struct Layouts {
    const char* layouts;
    const char* variants;
};

class KeyboardLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::sessionConnection()) << "no Wayland compositor to connect to";
        ASSERT_TRUE(test::sessionConnection()->has("org_kde_kwin_fake_input"))
            << "KWin offers no fake input to this program: is its desktop entry installed?";
    }
    void TearDown() override { useLayouts({"us", ""}); }

    // Gives KWin those layouts, the first in force, and waits until its keymap reaches this client.
    bool useLayouts(const Layouts& layouts) {
        return test::useKWinLayouts(*test::sessionConnection(), seat_, layouts.layouts, layouts.variants);
    }

    // Types the shortcut as the paste does, down then up.
    static void type(KeyEventSource& source, int virtualKey, std::uint64_t flags) {
        for (const bool down : {true, false}) {
            auto event = source.createKeyEvent(virtualKey, down);
            ASSERT_TRUE(event);
            event->flags = flags;
            source.post(*event);
        }
    }

    SeatKeymap seat_{*test::sessionConnection()};
};

// Each shortcut reaches the window as itself, in the window's own reading of the keys, and no
// other key with it: under Dvorak the V key's place is Ctrl+K, which cuts a line in a terminal.
// With Thai or Russian in force before a Latin layout, the key that types "v" in that layout
// comes with the Thai or Russian symbol of its place, which the toolkit reads as the Latin one.
TEST_F(KeyboardLayoutTest, EachPasteShortcutArrivesAsItselfUnderEachLayout) {
    struct Shortcut {
        const char* name;
        const char* posingAs;  // the application the window poses as, and the keys it pastes on
        const char* pasteKeys;
        int virtualKey;
        std::uint64_t flags;
    };
    const Shortcut shortcuts[] = {
        {"Ctrl+V", nullptr, nullptr, KeyCode::V, KeyFlag::Command},
        {"Ctrl+Shift+V", "foot", "Ctrl+Shift+V", KeyCode::V, KeyFlag::Command | KeyFlag::Shift},
        {"Shift+Insert", "xterm", "Shift+Ins", KeyCode::Insert, KeyFlag::Shift},
    };
    const Layouts layouts[] = {{"us", ""},     {"us", "dvorak"}, {"de", ""},
                               {"th,us", ","}, {"ru,us", ","},   {"th,us", ",dvorak"}};
    FakeInputKeyEvents keys(test::sessionConnection());
    // The headless KWin has a keyboard once a fake input device is there.
    ASSERT_TRUE(keys.createSource());
    for (const Shortcut& shortcut : shortcuts) {
        test::WaylandPasteTarget window;
        ASSERT_TRUE(shortcut.posingAs ? window.startPosingAs(shortcut.posingAs, shortcut.pasteKeys) : window.start());
        ASSERT_TRUE(window.waitForActive(1)) << window.state().toStdString();
        std::size_t pastes = 0;
        for (const Layouts& layout : layouts) {
            const std::string name =
                std::string(shortcut.name) + " under " + layout.layouts + "(" + layout.variants + ")";
            ASSERT_TRUE(useLayouts(layout)) << name << ": KWin's keymap did not change";
            auto source = keys.createSource();
            ASSERT_TRUE(source) << name;
            type(*source, shortcut.virtualKey, shortcut.flags);
            ++pastes;
            EXPECT_TRUE(test::processEventsUntil([&] { return window.pastes().size() >= pastes; }, 3000))
                << name << ": " << window.state().toStdString();
            test::processEventsFor(100);
            EXPECT_EQ(window.pastes().size(), pastes) << name;
            EXPECT_EQ(window.count("key"), 0u) << name << ": " << window.state().toStdString();
            pastes = window.pastes().size();
        }
    }
}

// A Russian layout alone has no "v" on any key, and KWin's keymap adds no Latin layout: the
// shortcut goes on the key of the V key's place, as the user's own Ctrl+V does (programs that
// read keys by their place, browsers and Electron among them, take it as Ctrl+V), and nothing
// else is typed. Qt and GTK read it as Ctrl with the Cyrillic letter of that place.
TEST_F(KeyboardLayoutTest, UnderALayoutWithoutVTheKeyOfVsPlaceAloneIsTyped) {
    FakeInputKeyEvents keys(test::sessionConnection());
    ASSERT_TRUE(keys.createSource());
    test::WaylandPasteTarget window;
    ASSERT_TRUE(window.start());
    ASSERT_TRUE(window.waitForActive(1)) << window.state().toStdString();
    ASSERT_TRUE(useLayouts({"ru", ""}));
    auto source = keys.createSource();
    ASSERT_TRUE(source);
    type(*source, KeyCode::V, KeyFlag::Command);
    type(*source, KeyCode::Insert, KeyFlag::Shift);
    EXPECT_TRUE(test::processEventsUntil([&] { return window.count("key") >= 1; }, 3000))
        << window.state().toStdString();
    test::processEventsFor(100);
    std::vector<QString> typed;
    for (const QString& line : window.lines())
        if (line.startsWith("key ")) typed.push_back(line);
    // Cyrillic em, on the V key's place; Shift+Insert is the same under every layout.
    EXPECT_EQ(typed, (std::vector<QString>{"key Ctrl+\u041c", "key Shift+Ins"})) << window.state().toStdString();
}

}  // namespace
}  // namespace tavi
