// The paste keystrokes through KWin's fake input, as a native window receives them. This test
// program's desktop entry grants it fake input (see CMakeLists.txt).
#include <linux/input-event-codes.h>

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fake-input-client-protocol.h"
#include "platform/wayland/FakeInputKeyEvents.h"
#include "platform/wayland/WaylandPasteboard.h"
#include "tests/platform/wayland/WaylandTest.h"

namespace tavi {
namespace {

// What the window received since it got the keyboard: each key press with the keys held down
// at that moment, and the keys still down at the end.
struct ReceivedKeys {
    std::vector<std::pair<int, std::set<int>>> presses;
    std::set<int> held;
};

class KeyLogWindow {
public:
    KeyLogWindow() : log_(folder_.filePath("keys.log")) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "wayland");
        window_.setProcessEnvironment(environment);
        window_.setProcessChannelMode(QProcess::ForwardedChannels);
        window_.start(KEY_LOG_WINDOW, {log_});
    }
    ~KeyLogWindow() {
        window_.kill();
        window_.waitForFinished();
    }

    bool awaitKeyboard() {
        return test::processEventsUntil([&] { return lines().contains("active"); }, 10000);
    }
    // Waits until the window has had `count` key presses and every key is up again.
    ReceivedKeys awaitPresses(std::size_t count) {
        ReceivedKeys keys;
        test::processEventsUntil(
            [&] {
                keys = received();
                return keys.presses.size() >= count && keys.held.empty();
            },
            3000);
        return keys;
    }
    // The types and bodies of the window's pastes, one map each.
    std::vector<std::map<QString, QByteArray>> pastes() const {
        std::vector<std::map<QString, QByteArray>> all;
        for (const QString& line : lines()) {
            if (!line.startsWith("paste")) continue;
            auto& bodies = all.emplace_back();
            for (const QString& entry : line.split(' ').mid(1)) {
                const auto equals = entry.lastIndexOf('=');  // bodies are percent-encoded, types may hold one
                bodies[entry.left(equals)] = QByteArray::fromPercentEncoding(entry.mid(equals + 1).toLatin1());
            }
        }
        return all;
    }
    ReceivedKeys received() const {
        ReceivedKeys keys;
        const QStringList all = lines();
        for (qsizetype i = all.lastIndexOf("active") + 1; i > 0 && i < all.size(); ++i) {
            const QStringList parts = all[i].split(' ');
            if (parts.size() != 2) continue;
            const int code = parts[1].toInt();
            if (parts[0] == "down") {
                keys.presses.emplace_back(code, keys.held);
                keys.held.insert(code);
            } else if (parts[0] == "up") {
                keys.held.erase(code);
            }
        }
        return keys;
    }

private:
    QStringList lines() const {
        QFile file(log_);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir folder_;
    QString log_;
    QProcess window_;
};

class FakeInputKeyEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::sessionConnection()) << "no Wayland compositor to connect to";
        ASSERT_TRUE(test::sessionConnection()->has("org_kde_kwin_fake_input"))
            << "KWin offers no fake input to this program: is its desktop entry installed?";
        ASSERT_TRUE(window_.awaitKeyboard()) << "the window did not get the keyboard";
    }

    // Posts the shortcut's key down and up, as the paste does.
    static void paste(KeyEventSource& source, int virtualKey, std::uint64_t flags) {
        for (const bool down : {true, false}) {
            auto event = source.createKeyEvent(virtualKey, down);
            ASSERT_TRUE(event);
            event->flags = flags;
            source.post(*event);
        }
    }

    FakeInputKeyEvents keys_{test::sessionConnection()};
    KeyLogWindow window_;
};

TEST_F(FakeInputKeyEventsTest, TypesEachPasteShortcutWithExactlyItsModifiers) {
    struct Case {
        const char* name;
        int virtualKey;
        std::uint64_t flags;
        std::set<int> modifiers;
        int key;
    };
    const Case cases[] = {
        {"Ctrl+V", KeyCode::V, KeyFlag::Command, {KEY_LEFTCTRL}, KEY_V},
        {"Ctrl+Shift+V", KeyCode::V, KeyFlag::Command | KeyFlag::Shift, {KEY_LEFTCTRL, KEY_LEFTSHIFT}, KEY_V},
        {"Shift+Insert", KeyCode::Insert, KeyFlag::Shift, {KEY_LEFTSHIFT}, KEY_INSERT},
    };
    auto source = keys_.createSource();
    ASSERT_TRUE(source);
    std::size_t presses = 0;
    for (const Case& c : cases) {
        paste(*source, c.virtualKey, c.flags);
        presses += c.modifiers.size() + 1;
        const ReceivedKeys keys = window_.awaitPresses(presses);
        ASSERT_EQ(keys.presses.size(), presses) << c.name;
        EXPECT_EQ(keys.presses.back(), std::make_pair(c.key, c.modifiers)) << c.name;
        EXPECT_TRUE(keys.held.empty()) << c.name << ": a key was left down";
    }
}

// Nothing else is typed: a plain V or Escape would go into the user's document as it is.
TEST_F(FakeInputKeyEventsTest, TypesNothingButTheThreeShortcuts) {
    auto source = keys_.createSource();
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->createKeyEvent(KeyCode::Escape, true));
    for (const std::uint64_t flags : {std::uint64_t{0}, KeyFlag::Shift}) {
        auto event = source->createKeyEvent(KeyCode::V, true);
        ASSERT_TRUE(event);
        event->flags = flags;
        source->post(*event);
    }
    auto insert = source->createKeyEvent(KeyCode::Insert, true);
    ASSERT_TRUE(insert);
    insert->flags = KeyFlag::Command;
    source->post(*insert);

    paste(*source, KeyCode::V, KeyFlag::Command);  // what the window gets first
    const ReceivedKeys keys = window_.awaitPresses(2);
    ASSERT_EQ(keys.presses.size(), 2u);
    EXPECT_EQ(keys.presses[0].first, KEY_LEFTCTRL);
    EXPECT_EQ(keys.presses[1], std::make_pair(KEY_V, std::set<int>{KEY_LEFTCTRL}));
}

// A modifier held down elsewhere (here by another fake input of this program, as a user's Alt
// would be) is let go before the shortcut, so the application sees Ctrl+V, not Ctrl+Alt+V.
TEST_F(FakeInputKeyEventsTest, AHeldModifierIsLetGoBeforeTheShortcut) {
    auto* other = test::sessionConnection()->bind<org_kde_kwin_fake_input>(org_kde_kwin_fake_input_interface, 4);
    ASSERT_TRUE(other);
    org_kde_kwin_fake_input_authenticate(other, "Tavi tests", "Holds a modifier down");
    org_kde_kwin_fake_input_keyboard_key(other, KEY_RIGHTALT, 1);
    test::sessionConnection()->flush();
    ASSERT_TRUE(test::processEventsUntil([&] { return window_.received().held.count(KEY_RIGHTALT) == 1; }, 3000));

    auto source = keys_.createSource();
    ASSERT_TRUE(source);
    paste(*source, KeyCode::V, KeyFlag::Command);

    const ReceivedKeys keys = window_.awaitPresses(3);
    ASSERT_EQ(keys.presses.size(), 3u);
    EXPECT_EQ(keys.presses.back(), std::make_pair(KEY_V, std::set<int>{KEY_LEFTCTRL}));
    EXPECT_TRUE(keys.held.empty()) << "the held Alt is not pressed again";
    org_kde_kwin_fake_input_destroy(other);
}

TEST_F(FakeInputKeyEventsTest, DestroyingTheSourceReleasesTheKeysItHolds) {
    auto source = keys_.createSource();
    ASSERT_TRUE(source);
    auto down = source->createKeyEvent(KeyCode::V, true);
    ASSERT_TRUE(down);
    down->flags = KeyFlag::Command | KeyFlag::Shift;
    source->post(*down);
    ASSERT_TRUE(test::processEventsUntil([&] { return window_.received().held.size() == 3; }, 3000));

    source.reset();

    const ReceivedKeys keys = window_.awaitPresses(3);
    EXPECT_EQ(keys.presses.size(), 3u);
    EXPECT_TRUE(keys.held.empty()) << "a key was left down";
}

// The whole paste on Wayland: the agent's data control selection, which needs no focus of its
// own, reaches the focused window through its ordinary clipboard on the typed Ctrl+V.
TEST_F(FakeInputKeyEventsTest, TheFocusedWindowPastesTheDataControlClipboard) {
    auto pasteboard = WaylandPasteboard::create(test::sessionConnection(), WaylandPasteboard::Selection::Clipboard);
    ASSERT_TRUE(pasteboard);
    const std::string path = "/tmp/\xE0\xB8\x84 1.txt";
    const std::string url = "file:///tmp/%E0%B8%84%201.txt";
    ASSERT_TRUE(pasteboard->writeObjects({{{{PasteboardType::FileURL, url}, {PasteboardType::PlainText, path}}}}));
    auto source = keys_.createSource();
    ASSERT_TRUE(source);

    paste(*source, KeyCode::V, KeyFlag::Command);

    ASSERT_TRUE(test::processEventsUntil([&] { return !window_.pastes().empty(); }, 5000)) << "no paste";
    auto bodies = window_.pastes().front();
    EXPECT_EQ(bodies["text/uri-list"].toStdString(), url + "\r\n");
    EXPECT_EQ(bodies["x-special/gnome-copied-files"].toStdString(), "copy\n" + url);
    EXPECT_EQ(bodies["text/plain;charset=utf-8"].toStdString(), path);
    EXPECT_EQ(bodies["text/plain"].toStdString(), path);
}

TEST(FakeInputKeyEvents, NoSourceWhereTheCompositorOffersNoFakeInput) {
    test::ensureCoreApplication();
    QTemporaryDir folder;
    const std::string socketPath = folder.filePath("wayland-bare").toStdString();
    test::BareCompositor compositor(socketPath);
    ASSERT_TRUE(compositor.listening());
    std::shared_ptr<WaylandConnection> connection;
    {
        test::ScopedEnvironment environment("WAYLAND_DISPLAY", socketPath.c_str());
        connection = WaylandConnection::connect();
    }
    ASSERT_TRUE(connection);
    EXPECT_FALSE(FakeInputKeyEvents(connection).createSource());
}

}  // namespace
}  // namespace tavi
