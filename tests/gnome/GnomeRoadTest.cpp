// The whole road on GNOME on Wayland: gnome-shell headless with its XWayland and Tavi's
// extension (tests/gnome/gnome-shell-session), the agent binary under XWayland, a native
// Wayland window as the paste target, and input through mutter's RemoteDesktop service.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUrl>
#include <chrono>
#include <memory>
#include <thread>

#include "RemoteDesktop.h"
#include "SignalCounter.h"
#include "support/Agent.h"
#include "support/DesktopTest.h"
#include "support/WaylandPasteTarget.h"
#include "support/X11Display.h"

namespace tavi::test {
namespace {

constexpr const char* extensionUuid = "tavi@tavi.github.io";

QDBusMessage callShell(const QString& path, const QString& interface, const QString& method,
                       const QVariantList& arguments = {}, QDBusConnection bus = QDBusConnection::sessionBus()) {
    auto message = QDBusMessage::createMethodCall("org.gnome.Shell", path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 3000);
}

QDBusMessage callExtension(const QString& method, const QVariantList& arguments = {},
                           QDBusConnection bus = QDBusConnection::sessionBus()) {
    return callShell("/io/github/tavi/Shell", "io.github.tavi.Shell1", method, arguments, bus);
}

bool setExtensionEnabled(bool enabled) {
    const QDBusMessage reply = callShell("/org/gnome/Shell", "org.gnome.Shell.Extensions",
                                         enabled ? "EnableExtension" : "DisableExtension", {QString(extensionUuid)});
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

class GnomeRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureCoreApplication(); }

    void SetUp() override {
        ASSERT_TRUE(display.isOpen()) << "no XWayland display: run under tests/gnome/gnome-shell-session";
        ASSERT_TRUE(input.isStarted()) << "no RemoteDesktop session";
        ASSERT_TRUE(setExtensionEnabled(true));
        ASSERT_TRUE(target.start()) << target.state().toStdString();
        ASSERT_TRUE(pointAndClickAtCentre());
        ASSERT_TRUE(target.waitForActive(1)) << target.state().toStdString();
    }

    // Puts the pointer on the centre of the screen, over the target that the shell centres
    // there, and clicks it, as a user starts. RemoteDesktop moves only relatively and with
    // acceleration, so the test steers by where the extension says the pointer is, holding the
    // agent's name for that while (the agent is not running yet).
    bool pointAndClickAtCentre() {
        QDBusConnection steerer = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "steerer");
        bool there = false;
        if (steerer.registerService("io.github.tavi.Agent")) {
            for (int step = 0; step < 60 && !there; ++step) {
                const QDBusMessage position = callExtension("PointerPosition", {}, steerer);
                if (position.arguments().size() != 2) {
                    processEventsFor(50);  // the shell has not seen the name yet
                    continue;
                }
                const int dx = centre.x() - position.arguments()[0].toInt();
                const int dy = centre.y() - position.arguments()[1].toInt();
                there = std::abs(dx) <= 2 && std::abs(dy) <= 2;
                if (!there) input.movePointer(dx / 2.0 + (dx > 0) - (dx < 0), dy / 2.0 + (dy > 0) - (dy < 0));
                processEventsFor(10);
            }
            steerer.unregisterService("io.github.tavi.Agent");
        }
        QDBusConnection::disconnectFromBus("steerer");
        return there && input.click();
    }

    // Quick strokes right and left about where the pointer is: two reversals, a shake for the
    // first launch's sensitivity. The pointer ends where it started, over the target.
    void shake() {
        for (double dx : {-30.0, 15.0, 15.0, 15.0, 15.0, -15.0, -15.0, -15.0, -15.0, 15.0, 15.0}) {
            input.movePointer(dx, 0);
            processEventsFor(15);
        }
    }

    static constexpr QPoint centre{640, 400};

    std::optional<X11Display::WindowInfo> dial() const { return display.shownPopup("tavi", 320, 320); }
    bool waitForDial() {
        return processEventsUntil([&] { return dial().has_value(); }, 5000);
    }
    bool waitForNoDial() {
        return processEventsUntil([&] { return !dial(); }, 5000);
    }

    X11Display display;
    RemoteDesktop input;
    WaylandPasteTarget target;
    Agent agent;
};

// The agent's view of the target: its paste, keys and focus, for digit 2 after a shake.
TEST_F(GnomeRoad, ShakeOverNativeWindowOpensDialAndDigitPastesTwoNewestOldestFirst) {
    const auto urls = agent.addDownloads({"old.txt", "สอง two.txt", "newest.png"});
    ASSERT_TRUE(agent.start(display));
    shake();
    ASSERT_TRUE(waitForDial()) << "no dial after a shake over the native window";
    // At the pointer, where the shake ended; XWayland's own idea of the pointer stopped where it
    // last left an X11 window.
    const auto shown = dial();
    EXPECT_NEAR(shown->x + 160, centre.x(), 30);
    EXPECT_NEAR(shown->y + 160, centre.y(), 30);

    input.pressKey(XK_2);
    ASSERT_TRUE(processEventsUntil([&] { return target.pastes().size() >= 2; }, 10000));
    processEventsFor(800);
    const auto pastes = target.pastes();
    ASSERT_EQ(pastes.size(), 2u);
    EXPECT_EQ(target.count("key"), 0u) << "the digit reached the application in front";
    const std::string newestTwo[] = {urls[1], urls[2]};
    for (int i = 0; i < 2; ++i) {
        const std::string path = QUrl(QString::fromStdString(newestTwo[i])).toLocalFile().toStdString();
        EXPECT_EQ(pastes[i].body("text/uri-list"), newestTwo[i] + "\r\n");
        EXPECT_EQ(pastes[i].body("x-special/gnome-copied-files"), "copy\n" + newestTwo[i]);
        // The text a Qt application reads: Qt 6.8 and later list text/plain alone.
        EXPECT_EQ(pastes[i].body("text/plain"), path);
    }
    EXPECT_FALSE(dial());
    // The target has the keyboard again, and the digits are its own once more.
    input.pressKey(XK_5);
    EXPECT_TRUE(processEventsUntil([&] { return target.count("key 5") == 1; }, 3000));
    EXPECT_TRUE(agent.isRunning());
}

// A terminal leaves Ctrl+V to the program inside it; the agent types the terminal's own shortcut,
// knowing a native window by its app id.
TEST_F(GnomeRoad, NativeTerminalGetsItsOwnPasteShortcut) {
    WaylandPasteTarget terminal;
    ASSERT_TRUE(terminal.startPosingAs("org.gnome.Terminal", "Ctrl+Shift+V"));
    ASSERT_TRUE(input.click());
    ASSERT_TRUE(terminal.waitForActive(1)) << terminal.state().toStdString();
    const auto urls = agent.addDownloads({"a.txt", "b.txt"});
    ASSERT_TRUE(agent.start(display));
    shake();
    ASSERT_TRUE(waitForDial());
    input.pressKey(XK_2);
    ASSERT_TRUE(processEventsUntil([&] { return terminal.pastes().size() >= 2; }, 10000))
        << terminal.state().toStdString();
    processEventsFor(800);
    const auto pastes = terminal.pastes();
    ASSERT_EQ(pastes.size(), 2u);
    EXPECT_EQ(pastes[0].body("text/uri-list"), urls[0] + "\r\n");
    EXPECT_EQ(pastes[1].body("text/uri-list"), urls[1] + "\r\n");
    EXPECT_EQ(terminal.count("key"), 0u) << "Ctrl+V or a digit reached the terminal";
    EXPECT_TRUE(target.pastes().empty());
}

TEST_F(GnomeRoad, EscapeClosesTheDialAndPastesNothing) {
    agent.addDownloads({"a.txt", "b.txt"});
    ASSERT_TRUE(agent.start(display));
    shake();
    ASSERT_TRUE(waitForDial());
    input.pressKey(XK_Escape);
    EXPECT_TRUE(waitForNoDial());
    processEventsFor(1000);
    EXPECT_TRUE(target.pastes().empty());
    EXPECT_EQ(target.count("key"), 0u) << "Escape reached the application in front";

    // With the dial closed, keys are the application's again.
    input.pressKey(XK_2);
    EXPECT_TRUE(processEventsUntil([&] { return target.count("key 2") == 1; }, 3000));
}

TEST_F(GnomeRoad, DisabledExtensionShowsTheAccessibilityAlertAndTheAgentKeepsRunning) {
    ASSERT_TRUE(setExtensionEnabled(false));
    ASSERT_TRUE(agent.launch());
    EXPECT_TRUE(processEventsUntil([&] { return display.shownWindowTitled("tavi", "Tavi").has_value(); }, 5000));
    EXPECT_TRUE(agent.isRunning());
}

// GTK 4 reads text as text/plain;charset=utf-8, which mutter makes of the X11 UTF8_STRING.
TEST_F(GnomeRoad, ThaiNameArrivesIntactAsTextInAGtkWindow) {
    WaylandPasteTarget gtk;
    ASSERT_TRUE(gtk.startGtk());
    ASSERT_TRUE(input.click());
    ASSERT_TRUE(gtk.waitForActive(1)) << gtk.state().toStdString();
    const auto urls = agent.addDownloads({"ภาพ หนึ่ง.png"});
    ASSERT_TRUE(agent.start(display));
    shake();
    ASSERT_TRUE(waitForDial());
    input.pressKey(XK_1);
    ASSERT_TRUE(processEventsUntil([&] { return gtk.pastes().size() >= 1; }, 10000)) << gtk.state().toStdString();
    processEventsFor(500);
    const auto pastes = gtk.pastes();
    ASSERT_EQ(pastes.size(), 1u);
    EXPECT_EQ(pastes[0].body("text"), QUrl(QString::fromStdString(urls[0])).toLocalFile().toStdString());
    EXPECT_EQ(gtk.count("key"), 0u) << "the digit reached the application in front";
    EXPECT_TRUE(target.pastes().empty());
}

// The extension serves the holder of the agent's name alone, and only while it is connected.
TEST_F(GnomeRoad, ExtensionAnswersOnlyTheAgentsNameHolder) {
    QDBusConnection stranger = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "stranger");
    const std::pair<const char*, QVariantList> calls[] = {
        {"Ping", {}},
        {"PointerPosition", {}},
        {"FrontWindow", {}},
        {"FrontWindowClass", {}},
        {"Paste", {"ctrl+v"}},
        {"CaptureDialKeys", {true}},
        {"Activate", {QVariant::fromValue<qulonglong>(1)}},
    };
    for (const auto& [method, arguments] : calls)
        EXPECT_EQ(callExtension(method, arguments, stranger).errorName(), "org.freedesktop.DBus.Error.AccessDenied")
            << method;
    input.pressKey(XK_3);
    EXPECT_TRUE(processEventsUntil([&] { return target.count("key 3") == 1; }, 3000)) << "a stranger took the keys";

    // Holding the name, the same client is answered and gets one pointer signal per move.
    QDBusConnection holder = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "holder");
    ASSERT_TRUE(holder.registerService("io.github.tavi.Agent"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return callExtension("Ping", {}, holder).type() == QDBusMessage::ReplyMessage; }, 3000));
    // The holder can have nothing typed but the three paste shortcuts.
    EXPECT_EQ(callExtension("Paste", {"alt+f4"}, holder).errorName(), "org.freedesktop.DBus.Error.Failed");
    processEventsFor(300);
    EXPECT_EQ(target.count("key"), 1u) << "the extension typed a key that is no paste shortcut";
    SignalCounter counter;
    ASSERT_TRUE(holder.connect("org.gnome.Shell", "/io/github/tavi/Shell", "io.github.tavi.Shell1", "PointerMoved",
                               &counter, SLOT(pointerMoved(int, int))));
    processEventsFor(100);
    constexpr int moves = 50;
    // At a 125 Hz mouse's pace, which the extension passes move by move.
    for (int i = 0; i < moves; ++i) {
        input.movePointer(i % 2 ? 3 : -3, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    EXPECT_TRUE(processEventsUntil([&] { return counter.count >= moves; }, 3000));
    processEventsFor(200);
    EXPECT_EQ(counter.count, moves);
    const QDBusMessage position = callExtension("PointerPosition", {}, holder);
    ASSERT_EQ(position.arguments().size(), 2);
    EXPECT_EQ(position.arguments()[0].toInt(), counter.lastX);
    EXPECT_EQ(position.arguments()[1].toInt(), counter.lastY);
    EXPECT_EQ(callExtension("Ping", {}, stranger).errorName(), "org.freedesktop.DBus.Error.AccessDenied");
    holder.unregisterService("io.github.tavi.Agent");
    EXPECT_TRUE(processEventsUntil(
        [&] { return callExtension("Ping", {}, holder).errorName() == "org.freedesktop.DBus.Error.AccessDenied"; },
        3000))
        << "still answered after giving up the name";
    QDBusConnection::disconnectFromBus("holder");
    QDBusConnection::disconnectFromBus("stranger");
}

}  // namespace
}  // namespace tavi::test
