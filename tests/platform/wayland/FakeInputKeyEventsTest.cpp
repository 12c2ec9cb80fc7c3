// The paste keystrokes through KWin's fake input, as a native window receives them. This test
// program's desktop entry grants it fake input (see CMakeLists.txt).
#include <linux/input-event-codes.h>

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fake-input-client-protocol.h"
#include "platform/wayland/FakeInputKeyEvents.h"
#include "platform/wayland/WaylandPasteboard.h"
#include "platform/x11/X11HeldModifiers.h"
#include "tests/platform/wayland/WaylandTest.h"

namespace tavi {
namespace {

// What the window received since it got the keyboard: each key press with the keys held down
// at that moment, the modifiers its keyboard state had with each press ("ctrl", "shift+alt",
// "none"), and the keys still down at the end.
struct ReceivedKeys {
    std::vector<std::pair<int, std::set<int>>> presses;
    std::vector<std::string> modifiers;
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
            if (parts.size() != 3) continue;
            const int code = parts[1].toInt();
            if (parts[0] == "down") {
                keys.presses.emplace_back(code, keys.held);
                keys.modifiers.push_back(parts[2].toStdString());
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

    // As the agent makes it: what the user holds seen through XWayland.
    X11HeldModifiers held_;
    FakeInputKeyEvents keys_{test::sessionConnection(), [this](std::uint64_t allowed, std::chrono::milliseconds limit) {
                                 return held_.awaitReleased(allowed, limit);
                             }};
    KeyLogWindow window_;
};

TEST_F(FakeInputKeyEventsTest, TypesEachPasteShortcutWithExactlyItsModifiers) {
    struct Case {
        const char* name;
        int virtualKey;
        std::uint64_t flags;
        std::set<int> modifiers;
        int key;
        const char* state;  // the modifiers the window's keyboard state has with the key
    };
    const Case cases[] = {
        {"Ctrl+V", KeyCode::V, KeyFlag::Command, {KEY_LEFTCTRL}, KEY_V, "ctrl"},
        {"Ctrl+Shift+V",
         KeyCode::V,
         KeyFlag::Command | KeyFlag::Shift,
         {KEY_LEFTCTRL, KEY_LEFTSHIFT},
         KEY_V,
         "shift+ctrl"},
        {"Shift+Insert", KeyCode::Insert, KeyFlag::Shift, {KEY_LEFTSHIFT}, KEY_INSERT, "shift"},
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
        EXPECT_EQ(keys.modifiers.back(), c.state) << c.name;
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

// The user's hand on another keyboard: a fake input device on a Wayland connection of its own,
// which can let go from a thread of its own while the keystroke waits on the main thread.
class OtherKeyboard {
public:
    OtherKeyboard() : display_(wl_display_connect(nullptr)) {
        if (!display_) return;
        wl_registry* registry = wl_display_get_registry(display_);
        static const wl_registry_listener listener = {
            .global =
                [](void* data, wl_registry* r, std::uint32_t name, const char* interface, std::uint32_t version) {
                    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0) return;
                    const std::uint32_t bound =
                        std::min({version, 5u, std::uint32_t(org_kde_kwin_fake_input_interface.version)});
                    *static_cast<org_kde_kwin_fake_input**>(data) = static_cast<org_kde_kwin_fake_input*>(
                        wl_registry_bind(r, name, &org_kde_kwin_fake_input_interface, bound));
                },
            .global_remove = [](void*, wl_registry*, std::uint32_t) {},
        };
        wl_registry_add_listener(registry, &listener, &input_);
        wl_display_roundtrip(display_);
        wl_registry_destroy(registry);
        if (input_) org_kde_kwin_fake_input_authenticate(input_, "Tavi tests", "Holds a modifier down as a user would");
        wl_display_roundtrip(display_);
    }
    ~OtherKeyboard() {
        if (letGo_.joinable()) letGo_.join();
        for (const std::uint32_t key : std::set<std::uint32_t>(held_)) send(key, false);
        if (input_) destroyFakeInput(input_);
        if (display_) wl_display_disconnect(display_);
    }
    bool available() const { return input_ && org_kde_kwin_fake_input_get_version(input_) >= 4; }
    // KWin 6 offers version 5 and later: there a device cannot release another's keys.
    bool isKWin6() const { return org_kde_kwin_fake_input_get_version(input_) >= 5; }

    void press(std::uint32_t key) { send(key, true); }
    void release(std::uint32_t key) { send(key, false); }
    void releaseAfter(std::uint32_t key, std::chrono::milliseconds delay) {
        letGo_ = std::thread([this, key, delay] {
            std::this_thread::sleep_for(delay);
            send(key, false);
        });
    }

private:
    void send(std::uint32_t key, bool down) {
        org_kde_kwin_fake_input_keyboard_key(input_, key, down ? 1 : 0);
        wl_display_roundtrip(display_);
        std::lock_guard lock(mutex_);
        if (down) held_.insert(key);
        else held_.erase(key);
    }

    wl_display* display_;
    org_kde_kwin_fake_input* input_ = nullptr;
    std::thread letGo_;
    std::mutex mutex_;
    std::set<std::uint32_t> held_;
};

// A modifier the user holds down elsewhere (on another fake input device, as a user's Alt would
// be) and lets go of soon is up before the shortcut goes down, so the application sees Ctrl+V,
// not Ctrl+Alt+V: KWin 5 lets the agent's release lift it; on KWin 6 the keystroke waits for the
// user.
TEST_F(FakeInputKeyEventsTest, AHeldModifierIsUpBeforeTheShortcut) {
    OtherKeyboard user;
    ASSERT_TRUE(user.available());
    user.press(KEY_RIGHTALT);
    ASSERT_TRUE(test::processEventsUntil([&] { return window_.received().held.count(KEY_RIGHTALT) == 1; }, 3000));
    user.releaseAfter(KEY_RIGHTALT, std::chrono::milliseconds(300));

    auto source = keys_.createSource();
    ASSERT_TRUE(source);
    paste(*source, KeyCode::V, KeyFlag::Command);

    const ReceivedKeys keys = window_.awaitPresses(3);
    ASSERT_EQ(keys.presses.size(), 3u);
    EXPECT_EQ(keys.presses.back(), std::make_pair(KEY_V, std::set<int>{KEY_LEFTCTRL}));
    EXPECT_EQ(keys.modifiers.back(), "ctrl");
    EXPECT_TRUE(keys.held.empty()) << "the held Alt is not pressed again";
}

// A modifier the user does not let go of holds the paste up for a second at most; the shortcut
// goes out then (on KWin 6 with the user's modifier: nothing can lift it).
TEST_F(FakeInputKeyEventsTest, AModifierHeldOnHoldsThePasteUpForASecondAtMost) {
    OtherKeyboard user;
    ASSERT_TRUE(user.available());
    user.press(KEY_LEFTSHIFT);
    ASSERT_TRUE(test::processEventsUntil([&] { return window_.received().held.count(KEY_LEFTSHIFT) == 1; }, 3000));
    // KWin 6 tells XWayland the modifiers whichever window is in front: that is how the wait sees them.
    if (user.isKWin6()) {
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return !held_.awaitReleased(KeyFlag::Command, std::chrono::milliseconds(0)); }, 3000))
            << "XWayland does not see the held Shift";
    }

    auto source = keys_.createSource();
    ASSERT_TRUE(source);
    QElapsedTimer clock;
    clock.start();
    paste(*source, KeyCode::V, KeyFlag::Command);
    const qint64 waited = clock.elapsed();
    std::cout << "the keystroke waited " << waited << " ms for the held Shift\n";
    ASSERT_TRUE(test::processEventsUntil([&] { return window_.received().presses.size() >= 3; }, 3000));
    const ReceivedKeys keys = window_.received();
    EXPECT_EQ(keys.presses.back().first, KEY_V);
    EXPECT_EQ(keys.modifiers.back(), user.isKWin6() ? "shift+ctrl" : "ctrl");
    if (user.isKWin6()) {
        EXPECT_GE(waited, 900) << "typed before the second was up";
        EXPECT_LT(waited, 5000) << "the wait has no end";
    }
    user.release(KEY_LEFTSHIFT);
    EXPECT_TRUE(window_.awaitPresses(3).held.empty()) << "a key was left down";
}

// Freed as the bound version requires: from version 5 (KWin 6) destroy is a request, and one sent
// on an object bound at 4 is a protocol error that ends the connection.
TEST_F(FakeInputKeyEventsTest, FreeingFakeInputAtEachVersionKeepsTheConnection) {
    {
        FakeInputKeyEvents keys(test::sessionConnection());
        ASSERT_TRUE(keys.createSource());
    }
    for (const std::uint32_t version : {4u, 5u}) {
        auto* input =
            test::sessionConnection()->bind<org_kde_kwin_fake_input>(org_kde_kwin_fake_input_interface, version);
        ASSERT_TRUE(input);
        destroyFakeInput(input);
    }
    EXPECT_TRUE(test::sessionConnection()->roundtrip());
    EXPECT_FALSE(test::sessionConnection()->isLost());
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
    // Qt 6.8 and later list the UTF-8 text only as text/plain, which they read from it.
    if (bodies.count("text/plain;charset=utf-8")) {
        EXPECT_EQ(bodies["text/plain;charset=utf-8"].toStdString(), path);
    }
    EXPECT_EQ(bodies["text/plain"].toStdString(), path);
}

TEST(FakeInputKeyEvents, NoSourceWhereTheCompositorOffersNoFakeInput) {
    test::ensureCoreApplication();
    QTemporaryDir folder;
    const std::string socketPath = folder.filePath("wayland-bare").toStdString();
    test::BareCompositor compositor(socketPath);
    ASSERT_TRUE(compositor.listening());
    const std::shared_ptr<WaylandConnection> connection = test::connectionTo(socketPath);
    ASSERT_TRUE(connection);
    EXPECT_FALSE(FakeInputKeyEvents(connection).createSource());
}

}  // namespace
}  // namespace tavi
