// The whole road on GNOME on Wayland: gnome-shell headless with its XWayland and Tavi's
// extension (tests/gnome/gnome-shell-session), the agent binary under XWayland, a native
// Wayland window as the paste target, and input through mutter's RemoteDesktop service.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <chrono>
#include <memory>
#include <thread>

#include "BusSignalLog.h"
#include "RemoteDesktop.h"
#include "ShellExtension.h"
#include "support/Agent.h"
#include "support/DesktopTest.h"
#include "support/ExternalCommand.h"
#include "support/WaylandPasteTarget.h"
#include "support/X11Display.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace tavi::test {
namespace {

constexpr const char* agentName = "io.github.tavi.Agent";
constexpr const char* accessDenied = "org.freedesktop.DBus.Error.AccessDenied";

class GnomeShakeToPaste : public ::testing::Test {
protected:
    // The targets draw no title bar of their own, so a window the shell centres has its middle
    // at the screen's centre whatever Qt's decorations look like.
    static void SetUpTestSuite() {
        ensureCoreApplication();
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
        // The steering below may pass the top left corner, which would open the overview.
        runCommand("gsettings", {"set", "org.gnome.desktop.interface", "enable-hot-corners", "false"});
    }

    void SetUp() override {
        ASSERT_TRUE(display.isOpen()) << "no XWayland display: run under tests/gnome/gnome-shell-session";
        ASSERT_TRUE(input.isStarted()) << "no RemoteDesktop session";
        ASSERT_TRUE(setExtensionEnabled(true));
        ASSERT_TRUE(target.start()) << target.state().toStdString();
        ASSERT_TRUE(pointAndClickAtCentre());
        ASSERT_TRUE(target.waitForActive(1)) << target.state().toStdString();
    }

    // Puts the pointer on the middle of the target, which the shell centres on the screen, and
    // clicks it, as a user starts. RemoteDesktop moves only relatively and with acceleration, so
    // the test steers by where the target says the pointer is over it; from the bottom right
    // corner (the top left one opens the overview) towards the screen's centre when the
    // pointer is not over it. The probes and the way back from the corner are quick horizontal
    // reversals, which an agent the extension serves takes for a shake: steer before it is served.
    bool pointAndClickAtCentre() { return pointAndClickAt(target); }
    bool pointAndClickAt(WaylandPasteTarget& window) {
        constexpr QPoint middle{200, 150};
        for (int step = 0; step < 60; ++step) {
            const std::size_t seen = window.count("pointer");
            input.movePointer(3, 0);
            input.movePointer(-3, 0);
            // Both moves reported, or at least one (a move the compositor rounds to nothing
            // sends nothing).
            processEventsUntil([&] { return window.count("pointer") >= seen + 2; }, 400);
            if (window.count("pointer") == seen) {
                input.movePointer(4000, 4000);
                for (int i = 0; i < 16; ++i) input.movePointer(-centre.x() / 16.0, -centre.y() / 16.0);
                processEventsFor(100);
                continue;
            }
            const QPoint at = lastPointer(window);
            const int dx = middle.x() - at.x(), dy = middle.y() - at.y();
            if (std::abs(dx) <= 5 && std::abs(dy) <= 5) return input.click();
            input.movePointer(dx / 2.0 + (dx > 0) - (dx < 0), dy / 2.0 + (dy > 0) - (dy < 0));
            processEventsFor(20);
        }
        ADD_FAILURE() << "the pointer never reached the target: " << window.state().toStdString();
        return false;
    }
    static QPoint lastPointer(const WaylandPasteTarget& window) {
        const auto lines = window.lines();
        for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
            const QStringList fields = line->split(' ');
            if (fields.size() == 3 && fields[0] == "pointer") return {fields[1].toInt(), fields[2].toInt()};
        }
        return {};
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
TEST_F(GnomeShakeToPaste, ShakeOverNativeWindowOpensDialAndDigitPastesTwoNewestOldestFirst) {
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
TEST_F(GnomeShakeToPaste, NativeTerminalGetsItsOwnPasteShortcut) {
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

TEST_F(GnomeShakeToPaste, EscapeClosesTheDialAndPastesNothing) {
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

TEST_F(GnomeShakeToPaste, DisabledExtensionShowsTheAccessibilityAlertAndTheAgentKeepsRunning) {
    ASSERT_TRUE(setExtensionEnabled(false));
    ASSERT_TRUE(agent.launch());
    EXPECT_TRUE(processEventsUntil([&] { return display.shownWindowTitled("tavi", "Tavi").has_value(); }, 5000));
    EXPECT_TRUE(agent.isRunning());
}

// GTK 4 reads text as text/plain;charset=utf-8, which mutter makes of the X11 UTF8_STRING.
TEST_F(GnomeShakeToPaste, ThaiNameArrivesIntactAsTextInAGtkWindow) {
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

// What a program that is not the installed agent gets from the extension, whether or not it
// holds the agent's name: a refusal of every method, no signal, and no key taken.
void expectRefusedEverything(QDBusConnection bus, RemoteDesktop& input, WaylandPasteTarget& target,
                             BusSignalLog& sent) {
    const QString name = bus.baseService();
    const std::size_t keysBefore = target.count("key");
    const std::pair<const char*, QVariantList> calls[] = {
        {"Ping", {}},
        {"PointerPosition", {}},
        {"FrontWindow", {}},
        {"FrontWindowClass", {}},
        {"HasWindow", {QVariant::fromValue<qulonglong>(1)}},
        {"Activate", {QVariant::fromValue<qulonglong>(1)}},
        {"Paste", {"ctrl+v", QVariant::fromValue(QList<uint>{KEY_V})}},
        {"CaptureDialKeys", {true}},
    };
    for (const auto& [method, arguments] : calls)
        EXPECT_EQ(callExtension(method, arguments, bus).errorName(), accessDenied) << method;
    for (int i = 0; i < 20; ++i) input.movePointer(i % 2 ? 3 : -3, 0);
    input.pressKey(XK_3);
    input.pressKeycode(KEY_KP4);  // KP_4: Num Lock is on
    input.pressKey(XK_Escape);
    EXPECT_TRUE(processEventsUntil([&] { return target.count("key") >= keysBefore + 3; }, 3000))
        << "keys were taken from the application: " << target.state().toStdString();
    processEventsFor(300);
    EXPECT_EQ(target.count("key"), keysBefore + 3) << target.state().toStdString();
    EXPECT_TRUE(target.pastes().empty()) << "a paste shortcut was typed";
    for (const char* member : {"PointerMoved", "DialKey"}) EXPECT_EQ(sent.count(member, name), 0u) << member;
}

std::size_t linesEqualTo(const WaylandPasteTarget& window, const QString& wanted) {
    std::size_t n = 0;
    for (const QString& line : window.lines()) n += line == wanted;
    return n;
}

// Closes a window as its close button does, through the window manager's protocol.
void closeWindow(Window window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
}

QString nameOwner() { return QDBusConnection::sessionBus().interface()->serviceOwner(agentName).value(); }
uint nameOwnerPid() { return QDBusConnection::sessionBus().interface()->servicePid(agentName).value(); }

// A program that took the agent's name first is refused everything; the agent, started
// meanwhile, says so once, queues for the name, gets it when that program lets go, and works.
TEST_F(GnomeShakeToPaste, StrangerHoldingTheNameFirstGetsNothingAndTheAgentTakesItOver) {
    BusSignalLog sent;
    ASSERT_TRUE(sent.isRunning());
    QDBusConnection stranger = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "stranger");
    ASSERT_TRUE(stranger.registerService(agentName));
    processEventsFor(500);  // long enough for the extension to look the stranger up
    expectRefusedEverything(stranger, input, target, sent);

    const auto urls = agent.addDownloads({"a.txt", "b.txt"});
    agent.keepErrors();
    ASSERT_TRUE(agent.launch());
    const QString held = "tavi: another program holds io.github.tavi.Agent\n";
    ASSERT_TRUE(processEventsUntil([&] { return agent.errors().contains(held); }, 5000))
        << agent.errors().toStdString();
    EXPECT_EQ(nameOwner(), stranger.baseService());
    // Its launch check ran while the stranger held the name, so the alert says it is not served.
    // The alert covers the target: closed, and the target clicked again, while the agent still
    // waits in the queue, since to an agent the extension serves the steering would be a shake.
    const auto alert = [&] { return display.shownWindowTitled("tavi", "Tavi"); };
    ASSERT_TRUE(processEventsUntil([&] { return alert().has_value(); }, 10000))
        << "no alert: the queued agent was served";
    closeWindow(alert()->id);
    ASSERT_TRUE(processEventsUntil([&] { return !alert(); }, 5000));
    ASSERT_TRUE(pointAndClickAtCentre());
    ASSERT_TRUE(processEventsUntil([&] { return target.isActive(); }, 5000));
    // Waiting in the queue, the agent has nothing either.
    shake();
    processEventsFor(1000);
    EXPECT_FALSE(dial());

    stranger.unregisterService(agentName);
    ASSERT_TRUE(processEventsUntil([&] { return nameOwnerPid() == uint(agent.pid()); }, 3000));
    // Served once the extension has looked the new owner up. Vertical moves, which make no shake.
    const auto served = [&] { return sent.count("PointerMoved", nameOwner()) > 0; };
    for (int i = 0; i < 50 && !served(); ++i) {
        input.movePointer(0, i % 2 ? -3 : 3);
        processEventsUntil(served, 100);
    }
    ASSERT_TRUE(served()) << "the agent got the name but no pointer";
    shake();
    ASSERT_TRUE(waitForDial()) << "the agent got the pointer but opened no dial";
    input.pressKey(XK_2);
    ASSERT_TRUE(processEventsUntil([&] { return target.pastes().size() >= 2; }, 10000)) << target.state().toStdString();
    EXPECT_EQ(target.pastes()[0].body("text/uri-list"), urls[0] + "\r\n");
    EXPECT_EQ(target.pastes()[1].body("text/uri-list"), urls[1] + "\r\n");
    EXPECT_EQ(agent.errors().count(held), 1) << agent.errors().toStdString();
    // Every signal went to the agent; the stranger is still on the bus.
    EXPECT_GT(sent.count("PointerMoved", nameOwner()), 0u);
    EXPECT_EQ(sent.countNotTo(nameOwner()), 0u);
    QDBusConnection::disconnectFromBus("stranger");
}

// One queued behind the agent gets the name when the agent is killed, and nothing else: the
// keys the dial had taken go back to the application at once.
TEST_F(GnomeShakeToPaste, StrangerQueuedBehindTheAgentGetsNothingWhenTheAgentIsKilled) {
    BusSignalLog sent;
    ASSERT_TRUE(sent.isRunning());
    agent.addDownloads({"a.txt"});
    ASSERT_TRUE(agent.start(display));
    QDBusConnection stranger = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "stranger");
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> queued = stranger.interface()->registerService(
        agentName, QDBusConnectionInterface::QueueService, QDBusConnectionInterface::DontAllowReplacement);
    ASSERT_EQ(queued.value(), QDBusConnectionInterface::ServiceQueued);
    const QString agentOnBus = nameOwner();
    shake();
    ASSERT_TRUE(waitForDial());

    ASSERT_TRUE(agent.endBySignal(SIGKILL, 3000));
    ASSERT_TRUE(processEventsUntil([&] { return nameOwner() == stranger.baseService(); }, 3000));
    processEventsFor(500);
    expectRefusedEverything(stranger, input, target, sent);
    EXPECT_EQ(sent.countNotTo(agentOnBus), 0u);
    QDBusConnection::disconnectFromBus("stranger");
}

// The same program elsewhere is not the installed one: a copy of the agent binary holding the
// name gets no pointer and no dial, and the extension sends it nothing.
TEST_F(GnomeShakeToPaste, CopyOfTheAgentElsewhereIsRefused) {
    BusSignalLog sent;
    ASSERT_TRUE(sent.isRunning());
    QTemporaryDir folder;
    const QString copy = folder.filePath("tavi");
    ASSERT_TRUE(QFile::copy(TAVI_BINARY_DIR "/tavi", copy));
    agent.addDownloads({"a.txt"});
    agent.keepErrors();
    ASSERT_TRUE(agent.launch(copy));
    ASSERT_TRUE(processEventsUntil([&] { return nameOwnerPid() == uint(agent.pid()); }, 5000));
    const auto alert = [&] { return display.shownWindowTitled("tavi", "Tavi"); };
    ASSERT_TRUE(processEventsUntil([&] { return alert().has_value(); }, 5000)) << "no alert: the copy was served";
    EXPECT_TRUE(
        agent.errors().contains("tavi: the GNOME Shell extension serves only the installed Tavi, not this program\n"))
        << agent.errors().toStdString();
    closeWindow(alert()->id);  // it covers the target
    ASSERT_TRUE(processEventsUntil([&] { return !alert(); }, 5000));
    ASSERT_TRUE(pointAndClickAtCentre());
    shake();
    processEventsFor(1000);
    EXPECT_FALSE(dial());
    EXPECT_EQ(sent.all().size(), 0u);
}

// The extension serves the installed agent (here the build tree's, which its extension names)
// with one pointer signal per move, sent to it alone.
TEST_F(GnomeShakeToPaste, AgentGetsOnePointerSignalPerMoveAndNoOneElseDoes) {
    BusSignalLog sent;
    ASSERT_TRUE(sent.isRunning());
    ASSERT_TRUE(agent.start(display));
    const QString agentOnBus = nameOwner();
    processEventsFor(300);
    const std::size_t before = sent.count("PointerMoved", agentOnBus);
    constexpr int moves = 50;
    // At a 125 Hz mouse's pace, which the extension passes move by move.
    for (int i = 0; i < moves; ++i) {
        input.movePointer(i % 2 ? 3 : -3, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    EXPECT_TRUE(processEventsUntil([&] { return sent.count("PointerMoved", agentOnBus) >= before + moves; }, 3000));
    processEventsFor(300);
    EXPECT_EQ(sent.count("PointerMoved", agentOnBus), before + moves);
    EXPECT_EQ(sent.countNotTo(agentOnBus), 0u);
}

// While the dial is open no key reaches the application in front, whether the dial uses it or
// not; once it has closed, every key does again.
TEST_F(GnomeShakeToPaste, EveryKeyStaysWithTheDialWhileItIsOpen) {
    agent.addDownloads({"a.txt", "b.txt"});
    ASSERT_TRUE(agent.start(display));
    shake();
    ASSERT_TRUE(waitForDial());
    for (unsigned key : {XK_a, XK_Return, XK_Tab, XK_Left, XK_BackSpace, XK_space, XK_F5}) input.pressKey(key);
    input.keyDown(XK_Shift_L);
    input.pressKey(XK_1);  // "!"
    input.keyUp(XK_Shift_L);
    processEventsFor(800);
    EXPECT_EQ(target.count("key"), 0u) << target.state().toStdString();
    EXPECT_EQ(target.count("sym"), 0u) << target.state().toStdString();
    EXPECT_TRUE(dial()) << "a key the dial ignores closed it";

    // Ctrl+1 types "1", which the dial takes, as on X11; the paste is Ctrl+V alone.
    input.keyDown(XK_Control_L);
    input.pressKey(XK_1);
    input.keyUp(XK_Control_L);
    ASSERT_TRUE(processEventsUntil([&] { return target.pastes().size() == 1; }, 10000)) << target.state().toStdString();
    EXPECT_TRUE(waitForNoDial());
    processEventsFor(500);
    EXPECT_EQ(target.count("key"), 0u) << target.state().toStdString();

    for (unsigned key : {XK_a, XK_Return, XK_3}) input.pressKey(key);
    EXPECT_TRUE(processEventsUntil([&] { return target.count("key") == 3; }, 3000)) << target.state().toStdString();
    EXPECT_EQ(target.count("key A"), 1u);
    EXPECT_EQ(target.count("key Return"), 1u);
    EXPECT_EQ(target.count("key 3"), 1u);
}

// A modifier the user still holds when a paste is due would join the shortcut (Ctrl+Shift+V is
// paste-special, Ctrl+Alt+V another command): the paste waits until it is let go.
TEST_F(GnomeShakeToPaste, HeldModifierDoesNotJoinThePasteShortcut) {
    for (const unsigned modifier : {XK_Alt_L, XK_Shift_L, XK_Control_L}) {
        SCOPED_TRACE(modifier);
        Agent run;
        run.addDownloads({"a.txt", "b.txt"});
        ASSERT_TRUE(run.start(display));
        const std::size_t pastesBefore = target.pastes().size(), symsBefore = target.count("sym"),
                          ctrlVBefore = linesEqualTo(target, "sym 0x76 ctrl");
        shake();
        ASSERT_TRUE(waitForDial());
        // Pressed as the dial takes the digit, before the paste begins.
        input.pressKey(XK_2);
        input.keyDown(modifier);
        ASSERT_TRUE(waitForNoDial());
        processEventsFor(1000);
        EXPECT_EQ(target.pastes().size(), pastesBefore) << "pasted while the user held the modifier";
        EXPECT_EQ(target.count("sym"), symsBefore) << target.state().toStdString();
        input.keyUp(modifier);
        ASSERT_TRUE(processEventsUntil([&] { return target.pastes().size() >= pastesBefore + 2; }, 10000))
            << target.state().toStdString();
        processEventsFor(500);
        EXPECT_EQ(target.count("key"), 0u) << target.state().toStdString();
        EXPECT_EQ(target.count("sym"), symsBefore + 2) << target.state().toStdString();
        EXPECT_EQ(linesEqualTo(target, "sym 0x76 ctrl"), ctrlVBefore + 2) << target.state().toStdString();
        run.stop();
    }
}

// A modifier held on and on is held on purpose: that keystroke is left out rather than typed
// as another shortcut, and the agent says so.
TEST_F(GnomeShakeToPaste, ModifierHeldOnAndOnLeavesThePasteOut) {
    agent.addDownloads({"a.txt"});
    agent.keepErrors();
    ASSERT_TRUE(agent.start(display));
    shake();
    ASSERT_TRUE(waitForDial());
    input.pressKey(XK_1);
    input.keyDown(XK_Shift_L);
    ASSERT_TRUE(processEventsUntil([&] { return agent.errors().contains("A modifier key is held down"); }, 6000))
        << agent.errors().toStdString();
    input.keyUp(XK_Shift_L);
    processEventsFor(500);
    EXPECT_EQ(target.count("sym"), 0u) << target.state().toStdString();
    EXPECT_TRUE(target.pastes().empty());
}

// The keymap as XWayland has it from the shell: the keysym of a key by its Linux code in a
// group, and the number of groups.
class XWaylandKeymap {
public:
    XWaylandKeymap() {
        int major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
        display_ = XkbOpenDisplay(nullptr, nullptr, nullptr, &major, &minor, &reason);
    }
    ~XWaylandKeymap() {
        if (display_) XCloseDisplay(display_);
    }
    XWaylandKeymap(const XWaylandKeymap&) = delete;
    XWaylandKeymap& operator=(const XWaylandKeymap&) = delete;

    // The first level's symbol of the key of Linux code `code` in `group` (wrapped, as XKB
    // does for a key with fewer groups), and the keymap's number of groups.
    std::pair<KeySym, int> symbol(unsigned code, int group) const {
        XEvent event;
        while (XPending(display_) > 0) XNextEvent(display_, &event);
        XkbDescPtr map = XkbGetMap(display_, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        if (!map) return {NoSymbol, 0};
        int groups = 0;
        for (int key = map->min_key_code; key <= map->max_key_code; ++key)
            groups = std::max(groups, int(XkbKeyNumGroups(map, key)));
        const int key = int(code) + 8;
        KeySym found = NoSymbol;
        if (const int keyGroups = XkbKeyNumGroups(map, key); keyGroups > 0)
            found = XkbKeySymEntry(map, key, 0, group % keyGroups);
        XkbFreeKeyboard(map, 0, True);
        return {found, groups};
    }
    // What tells the layouts apart: the symbols of the V and Y keys in the first group, and the
    // number of groups.
    QString probe() const {
        const auto [v, groups] = symbol(KEY_V, 0);
        return QString("%1 %2 %3").arg(v).arg(symbol(KEY_Y, 0).first).arg(groups);
    }

private:
    Display* display_ = nullptr;
};

// The paste shortcut arrives as itself whatever the layout: the key that types V (or Insert) in
// the group in force, or in another group locked for the keystroke, and the user's group
// afterwards. Each case is the input sources a user sets, the shell's keymap from them
// (GNOME adds the UI language's layout, US here, as the last group).
TEST_F(GnomeShakeToPaste, PasteShortcutFollowsTheLayout) {
    struct Shortcut {
        const char* appId;  // nullptr: the plain target
        const char* keys;
        const char* typed;  // as the target logs it
    };
    const Shortcut shortcuts[] = {
        {nullptr, nullptr, "sym 0x76 ctrl"},
        {"org.gnome.Terminal", "Ctrl+Shift+V", "sym 0x56 ctrl+shift"},  // Shift makes it V
        {"XTerm", "Shift+Ins", "sym 0xff63 shift"},
    };
    struct Layout {
        const char* sources;
    };
    // In an order where each keymap differs from the one before (GNOME Shell 51 makes one
    // keymap of th and of th,us).
    const Layout layouts[] = {
        {"[('xkb', 'us+dvorak')]"}, {"[('xkb', 'de')]"}, {"[('xkb', 'ru')]"},
        {"[('xkb', 'th')]"},        {"[('xkb', 'us')]"}, {"[('xkb', 'th'), ('xkb', 'us')]"},
    };
    struct UsAgain {
        ~UsAgain() {
            runCommand("gsettings", {"set", "org.gnome.desktop.input-sources", "sources", "[('xkb', 'us')]"});
        }
    } usAgain;
    XWaylandKeymap keymap;
    agent.addDownloads({"a.txt"});
    ASSERT_TRUE(agent.start(display));
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.sources);
        const QString before = keymap.probe();
        ASSERT_EQ(
            runCommand("gsettings", {"set", "org.gnome.desktop.input-sources", "sources", layout.sources}).exitCode, 0);
        ASSERT_TRUE(processEventsUntil([&] { return keymap.probe() != before; }, 5000)) << "the layout did not change";
        processEventsFor(300);
        // What the V key types in the user's group, which must be in force again after a paste.
        const KeySym userV = keymap.symbol(KEY_V, 0).first;
        for (const Shortcut& shortcut : shortcuts) {
            SCOPED_TRACE(shortcut.typed);
            WaylandPasteTarget window;
            ASSERT_TRUE(shortcut.appId ? window.startPosingAs(shortcut.appId, shortcut.keys) : window.start());
            // Over the first target, where the pointer still is.
            ASSERT_TRUE(input.click());
            ASSERT_TRUE(processEventsUntil([&] { return window.isActive(); }, 5000)) << window.state().toStdString();
            // The keypad's 1 is a digit in every layout, with Num Lock on (a new keymap may have
            // turned it off).
            input.pressKeycode(KEY_KP1);
            ASSERT_TRUE(processEventsUntil([&] { return window.count("key") == 1; }, 3000));
            if (window.count("sym 0xff9c") == 1) input.pressKeycode(KEY_NUMLOCK);  // KP_End
            const std::size_t keys = window.count("key"), syms = window.count("sym");
            shake();
            ASSERT_TRUE(waitForDial());
            input.pressKeycode(KEY_KP1);
            ASSERT_TRUE(processEventsUntil([&] { return window.pastes().size() == 1; }, 10000))
                << window.state().toStdString();
            processEventsFor(400);
            EXPECT_EQ(window.count("key"), keys) << window.state().toStdString();
            EXPECT_EQ(window.count("sym"), syms + 1) << window.state().toStdString();
            EXPECT_EQ(linesEqualTo(window, shortcut.typed), 1u) << window.state().toStdString();
            input.pressKeycode(KEY_V);
            EXPECT_TRUE(
                processEventsUntil([&] { return window.count(QString("sym 0x%1 none").arg(userV, 0, 16)) == 1; }, 3000))
                << "the user's group was not put back: " << window.state().toStdString();
        }
    }
}

}  // namespace
}  // namespace tavi::test
