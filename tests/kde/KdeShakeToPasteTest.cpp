// The whole road on KDE Plasma on Wayland: a headless KWin with its XWayland
// (tests/kde/kwin-session), the agent binary with its own Wayland connection and its desktop
// entry installed as a package installs it, a native Wayland window as the paste target, and the
// pointer and keys through KWin's fake input (kwin_fake_input).
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/wayland/SeatKeymap.h"
#include "platform/wayland/WaylandConnection.h"
#include "support/Agent.h"
#include "support/DesktopTest.h"
#include "support/KWinLayouts.h"
#include "support/LayerPanelRoad.h"
#include "support/ShakeAtEveryRate.h"
#include "support/WaylandPasteTarget.h"
#include "support/X11Display.h"

namespace tavi::test {
namespace {

// KWin's pointer and keyboard, through the test driver KWin offers fake input to.
class FakeInput {
public:
    bool start() {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(TAVI_BINARY_DIR "/tests/kwin_fake_input", QStringList{});
        return process_.waitForStarted(5000) && moveTo(centre.x(), centre.y());
    }
    ~FakeInput() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(3000)) process_.kill();
    }
    // Returns once KWin has handled the command.
    bool send(const QString& command) {
        process_.write((command + "\n").toLatin1());
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(5000)) return false;
        return process_.readLine().trimmed() == "ok";
    }
    bool moveTo(int x, int y) {
        at_ = {x, y};
        return send(QString("move %1 %2").arg(x).arg(y));
    }
    bool click() { return send("click"); }
    bool key(int code) { return send(QString("key %1").arg(code)); }
    QPoint at() const { return at_; }

    // The centre of the 1920 x 1080 output, where KWin opens new windows (the session asks it to).
    static constexpr QPoint centre{960, 540};

private:
    QProcess process_;
    QPoint at_;
};

// The screen's pixels in `area`, through KWin's screenshot interface, which KWin serves only to a
// program whose desktop entry lists it (this test program's, see CMakeLists.txt). KWin writes
// the raw image into a pipe and says its layout in the reply.
std::optional<QImage> screenshot(QRect area) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    QByteArray pixels;
    std::thread reader([&pixels, in = ends[0]] {
        char chunk[65536];
        for (ssize_t n; (n = read(in, chunk, sizeof chunk)) > 0;) pixels.append(chunk, n);
        close(in);
    });
    auto call = QDBusMessage::createMethodCall("org.kde.KWin.ScreenShot2", "/org/kde/KWin/ScreenShot2",
                                               "org.kde.KWin.ScreenShot2", "CaptureArea");
    call << area.x() << area.y() << uint(area.width()) << uint(area.height()) << QVariantMap{}
         << QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]));
    close(ends[1]);  // the message holds its own copy
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    call = QDBusMessage();
    reader.join();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        std::cout << "no screenshot: " << reply.errorMessage().toStdString() << "\n";
        return std::nullopt;
    }
    const QVariantMap layout = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    const int width = layout.value("width").toInt(), height = layout.value("height").toInt();
    const qsizetype stride = layout.value("stride").toInt();
    if (layout.value("type").toString() != "raw" || pixels.size() < stride * height) return std::nullopt;
    return QImage(reinterpret_cast<const uchar*>(pixels.constData()), width, height, stride,
                  QImage::Format(layout.value("format").toInt()))
        .convertToFormat(QImage::Format_ARGB32);
}

// What the dial showed, seen one of two ways. Where KWin serves its screenshot interface (it needs
// a render node: with none, KWin 6 composites with QPainter and has no such interface) the
// screen's pixels around the pointer are compared before and after. Elsewhere the frames the
// agent committed (its test hook writes the last one to a file, and removes it with the surface)
// are what KWin was given to show: the face covers the middle and nothing is drawn in the
// corners, outside the round face.
class DialPixels {
public:
    explicit DialPixels(QString frameFile) : frameFile_(std::move(frameFile)) {}

    // Before the shake: the screen around the centre, where KWin serves screenshots.
    void takeBefore() {
        before_ = screenshot(around());
        if (!before_) std::cout << "no screenshot interface: the committed frames stand in\n";
    }
    bool usesScreenshots() const { return before_.has_value(); }

    // Whether the dial in `square` (global points) is on screen, face and all.
    ::testing::AssertionResult shown(const QRect& square, double scale) const {
        if (before_) {
            const auto after = screenshot(around());
            if (!after) return ::testing::AssertionFailure() << "KWin gave no screenshot";
            const QRect local = square.translated(-around().topLeft());
            const QRect middle(local.center() - QPoint(80, 80), QSize(160, 160));
            if (const double changed = changedShare(*before_, *after, middle); changed <= 0.9)
                return ::testing::AssertionFailure() << "only " << changed << " of the middle changed";
            for (const QRect& outside : {QRect(0, 0, around().width(), local.top() - 2),
                                         QRect(0, local.bottom() + 3, around().width(), around().height()),
                                         QRect(0, 0, local.left() - 2, around().height()),
                                         QRect(local.right() + 3, 0, around().width(), around().height())})
                if (changedShare(*before_, *after, outside) >= 0.01)
                    return ::testing::AssertionFailure() << "changed beside the dial's square";
            return ::testing::AssertionSuccess();
        }
        const QImage frame = QImage(frameFile_).convertToFormat(QImage::Format_ARGB32);
        if (frame.isNull()) return ::testing::AssertionFailure() << "no frame committed";
        if (frame.size() != square.size() * scale)
            return ::testing::AssertionFailure() << "frame of " << frame.width() << "x" << frame.height();
        const auto px = [scale](QRect points) {
            return QRect(QPoint(int(points.x() * scale), int(points.y() * scale)), points.size() * scale);
        };
        const QRect whole(QPoint(0, 0), square.size());
        const QRect middle(whole.center() - QPoint(80, 80), QSize(160, 160));
        if (const double drawn = opaqueShare(frame, px(middle)); drawn <= 0.9)
            return ::testing::AssertionFailure() << "only " << drawn << " of the middle drawn";
        for (const QRect& corner :
             {QRect(0, 0, 12, 12), QRect(whole.width() - 12, 0, 12, 12), QRect(0, whole.height() - 12, 12, 12),
              QRect(whole.width() - 12, whole.height() - 12, 12, 12)})
            if (opaqueShare(frame, px(corner)) > 0.01) return ::testing::AssertionFailure() << "drawn in a corner";
        return ::testing::AssertionSuccess();
    }

    // Whether the dial has gone from the screen.
    ::testing::AssertionResult gone() const {
        if (before_) {
            const auto after = screenshot(around());
            if (!after) return ::testing::AssertionFailure() << "KWin gave no screenshot";
            if (changedShare(*before_, *after, before_->rect()) >= 0.01)
                return ::testing::AssertionFailure() << "the dial is still on screen";
            return ::testing::AssertionSuccess();
        }
        if (QFile::exists(frameFile_)) return ::testing::AssertionFailure() << "the dial's surface is still there";
        return ::testing::AssertionSuccess();
    }

private:
    static QRect around() { return QRect(QPoint(960, 540) - QPoint(250, 250), QSize(500, 500)); }
    static double opaqueShare(const QImage& image, QRect part) {
        part &= image.rect();
        if (part.isEmpty()) return 0;
        qsizetype opaque = 0;
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x) opaque += qAlpha(image.pixel(x, y)) > 0;
        return double(opaque) / double(part.width() * part.height());
    }

    QString frameFile_;
    std::optional<QImage> before_;
};

class KdeShakeToPaste : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureCoreApplication(); }

    void SetUp() override {
        ASSERT_TRUE(display->isOpen()) << "no XWayland display: run under tests/kde/kwin-session";
        qputenv("TAVI_TEST_PANEL_GEOMETRY_FILE", placements_.toLocal8Bit());
        qputenv("TAVI_TEST_PANEL_FRAME_FILE", frame_.toLocal8Bit());
        ASSERT_TRUE(input.start()) << "KWin offers no fake input to the test driver";
        ASSERT_TRUE(target.start(readDelayMs())) << target.state().toStdString();
        // The pointer over the target once it is mapped, then a click, as a user starts.
        bool over = false;
        for (int nudge = 0; nudge < 100 && !over; ++nudge) {
            ASSERT_TRUE(input.moveTo(FakeInput::centre.x() + nudge % 2, FakeInput::centre.y()));
            over = processEventsUntil([&] { return target.count("pointer") > 0; }, 50);
        }
        ASSERT_TRUE(over) << target.state().toStdString();
        ASSERT_TRUE(input.moveTo(FakeInput::centre.x(), FakeInput::centre.y()));
        ASSERT_TRUE(input.click());
        ASSERT_TRUE(target.waitForActive(1)) << target.state().toStdString();
    }
    void TearDown() override {
        qunsetenv("TAVI_TEST_PANEL_GEOMETRY_FILE");
        qunsetenv("TAVI_TEST_PANEL_FRAME_FILE");
    }

    virtual int readDelayMs() const { return 0; }

    // Quick strokes about the target's centre, where the pointer is.
    std::set<std::pair<int, int>> shake() { return test::shake(input); }

    std::vector<Placement> placements() const { return placementsIn(placements_); }
    // The dial's surface, once the agent has committed one.
    std::optional<Placement> waitForDial() {
        processEventsUntil([&] { return !placements().empty(); }, 5000);
        const auto all = placements();
        if (all.empty()) return std::nullopt;
        return all.back();
    }
    // Waits for the target to have the keyboard again after the dial took it.
    bool waitForFocusBack() {
        return processEventsUntil([&] { return target.count("deactivated") >= 1 && target.isActive(); }, 5000);
    }

    // A shake, then the dial's first entry: whether the agent saw the moves and pasted `url`.
    ::testing::AssertionResult shakeAndPasteNewest(const std::string& url) {
        const std::size_t before = target.pastes().size();
        shake();
        if (!waitForDial()) return ::testing::AssertionFailure() << "no dial: the agent saw no moves";
        if (!processEventsUntil([&] { return !target.isActive(); }, 3000))
            return ::testing::AssertionFailure() << "the dial did not take the keyboard";
        input.key(KEY_1);
        if (!processEventsUntil([&] { return target.pastes().size() > before; }, 10000))
            return ::testing::AssertionFailure() << "no paste: " << target.state().toStdString();
        if (target.pastes().back().body("text/uri-list") != url + "\r\n")
            return ::testing::AssertionFailure() << "pasted " << target.pastes().back().body("text/uri-list");
        return ::testing::AssertionSuccess();
    }

    // The agent's X11 windows that are shown (its menus and alerts live on XWayland).
    std::size_t agentWindowsShown() const {
        std::size_t shown = 0;
        for (const auto& window : display->windowsOfClass("tavi")) shown += window.viewable;
        return shown;
    }

    QTemporaryDir scratch_;
    QString placements_ = scratch_.filePath("placements");
    QString frame_ = scratch_.filePath("frame.png");
    DialPixels pixels{frame_};
    // The output's scale: the dial's buffers are drawn at it.
    double scale = qEnvironmentVariable("TAVI_KWIN_SCALE", "1").toDouble();
    // Open while the test runs; closed before the compositor goes, which would end the test
    // program with its XWayland connection (Xlib's fatal I/O error).
    std::optional<X11Display> display{std::in_place};
    FakeInput input;
    WaylandPasteTarget target;
    Agent agent;
};

TEST_F(KdeShakeToPaste, ShakeOverNativeWindowOpensDialAtPointerAndDigitPastesTwoNewestOldestFirst) {
    const auto urls = agent.addDownloads({"old.txt", "สอง two.txt", "newest.png"});
    ASSERT_TRUE(agent.start(*display));
    pixels.takeBefore();
    const auto passed = shake();
    const auto dial = waitForDial();
    ASSERT_TRUE(dial) << "no dial after a shake over the native window";
    EXPECT_EQ(dial->width, 320);
    EXPECT_EQ(dial->height, 320);
    EXPECT_EQ(dial->anchors, anchorTop | anchorLeft);
    // Centred on the pointer where the shake completed, one of the points it passed through.
    EXPECT_TRUE(passed.count({dial->centre().x(), dial->centre().y()}))
        << "centre " << dial->centre().x() << "," << dial->centre().y();
    // The dial took the keyboard from the target.
    ASSERT_TRUE(processEventsUntil([&] { return !target.isActive(); }, 3000)) << target.state().toStdString();
    // On screen where it was committed: its face covers the middle of its square, and nothing
    // is drawn around it.
    processEventsFor(400);  // the opening animation
    EXPECT_TRUE(pixels.shown(QRect(dial->left, dial->top, dial->width, dial->height), scale));

    ASSERT_TRUE(input.key(KEY_2));
    ASSERT_TRUE(processEventsUntil([&] { return target.pastes().size() >= 2; }, 10000)) << target.state().toStdString();
    processEventsFor(800);
    expectPastedFiles(target.pastes(), {urls[1], urls[2]});
    EXPECT_EQ(target.count("key"), 0u) << "the digit reached the application in front";
    // The clipboard was served with no window of the agent's: the target kept the keyboard from
    // the dial's closing through both pastes, and nothing of the agent's is shown on XWayland.
    EXPECT_TRUE(target.isActive());
    EXPECT_EQ(target.count("deactivated"), 1u) << target.state().toStdString();
    EXPECT_EQ(agentWindowsShown(), 0u);
    EXPECT_EQ(placements().size(), 1u) << "another panel opened";

    // The digits are the target's own again.
    ASSERT_TRUE(input.key(KEY_5));
    EXPECT_TRUE(processEventsUntil([&] { return target.count("key 5") == 1; }, 3000)) << target.state().toStdString();
    EXPECT_TRUE(agent.isRunning());
}

TEST_F(KdeShakeToPaste, EscapeClosesTheDialAtOnceAndPastesNothing) {
    agent.addDownloads({"a.txt", "b.txt"});
    ASSERT_TRUE(agent.start(*display));
    pixels.takeBefore();
    shake();
    const auto dial = waitForDial();
    ASSERT_TRUE(dial);
    ASSERT_TRUE(processEventsUntil([&] { return !target.isActive(); }, 3000));
    QElapsedTimer sinceEscape;
    sinceEscape.start();
    ASSERT_TRUE(input.key(KEY_ESC));
    ASSERT_TRUE(waitForFocusBack()) << target.state().toStdString();
    std::cout << "focus back " << sinceEscape.elapsed() << " ms after Escape\n";
    // Gone from the screen with no closing animation: the screen is as before the shake.
    EXPECT_TRUE(pixels.gone());
    processEventsFor(1000);
    EXPECT_TRUE(target.pastes().empty());
    EXPECT_EQ(target.count("key"), 0u) << "Escape reached the application in front";

    ASSERT_TRUE(input.key(KEY_2));
    EXPECT_TRUE(processEventsUntil([&] { return target.count("key 2") == 1; }, 3000)) << target.state().toStdString();

    // The next shake opens the dial again, on screen and with the keyboard.
    shake();
    ASSERT_TRUE(processEventsUntil([&] { return placements().size() == 2; }, 5000)) << "no second dial";
    ASSERT_TRUE(processEventsUntil([&] { return !target.isActive(); }, 3000));
    processEventsFor(400);
    const Placement second = placements().back();
    EXPECT_TRUE(pixels.shown(QRect(second.left, second.top, second.width, second.height), scale)) << "not drawn";
    ASSERT_TRUE(input.key(KEY_ESC));
    EXPECT_TRUE(processEventsUntil([&] { return target.isActive(); }, 5000));
    EXPECT_TRUE(agent.isRunning());
}

// The same physical shake, six strokes of 72 px at 1,500 px/s, opens the dial in every mode from
// a mouse at 125 Hz and at 1,000 Hz (the KWin script paces what it sends the agent); slow strokes
// of 200 px/s open nothing in firm mode at either rate. The pointer rests first for the
// detector's window and cool-down to pass.
TEST_F(KdeShakeToPaste, TheSameShakeOpensTheDialAt125And1000Hz) {
    agent.addDownloads({"a.txt", "b.txt"});
    auto opensDial = [&](double speed, double rate) {
        const std::size_t before = placements().size();
        input.moveTo(FakeInput::centre.x() - 36, FakeInput::centre.y());
        processEventsFor(700);
        input.send(QString("strokes 6 72 %1 %2 %3 %4")
                       .arg(speed)
                       .arg(rate)
                       .arg(FakeInput::centre.x() - 36)
                       .arg(FakeInput::centre.y()));
        const bool opened = processEventsUntil([&] { return placements().size() > before; }, 1500);
        if (opened) {
            EXPECT_TRUE(processEventsUntil([&] { return !target.isActive(); }, 3000));
            input.key(KEY_ESC);
            EXPECT_TRUE(processEventsUntil([&] { return target.isActive(); }, 5000)) << target.state().toStdString();
        }
        return opened;
    };
    expectTheSameShakeAtEveryRate(
        agent, [&] { return agent.start(*display); }, opensDial);
}

// An application that reads the clipboard a while after the keystroke, its event loop running
// meanwhile, still gets each file whole while the agent's offer stands.
class KdeShakeToPasteSlowTarget : public KdeShakeToPaste {
protected:
    int readDelayMs() const override { return 250; }
};

TEST_F(KdeShakeToPasteSlowTarget, EachFileArrivesWhole) {
    const auto urls = agent.addDownloads({"one.txt", "two.txt", "three.txt"});
    ASSERT_TRUE(agent.start(*display));
    shake();
    ASSERT_TRUE(waitForDial());
    ASSERT_TRUE(processEventsUntil([&] { return !target.isActive(); }, 3000));
    ASSERT_TRUE(input.key(KEY_3));
    ASSERT_TRUE(processEventsUntil([&] { return target.pastes().size() >= 3; }, 10000)) << target.state().toStdString();
    processEventsFor(800);
    expectPastedFiles(target.pastes(), urls);
    EXPECT_TRUE(agent.isRunning());
}

bool isScriptLoaded(const QString& plugin) {
    auto call =
        QDBusMessage::createMethodCall("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "isScriptLoaded");
    call << plugin;
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 3000).arguments().value(0).toBool();
}

QString scriptFile() { return qEnvironmentVariable("XDG_RUNTIME_DIR") + "/tavi-kwin.js"; }

// An agent ended outright (SIGKILL, a crash, the OOM killer) leaves its script loaded in KWin,
// calling its connection that is gone, and the script's file in the runtime folder. The next
// agent of the login still gets the pointer's moves and pastes.
TEST_F(KdeShakeToPaste, AnAgentStartedAfterOneWasKilledGetsMovesAndPastes) {
    ASSERT_TRUE(agent.start(*display));
    ASSERT_TRUE(processEventsUntil([] { return isScriptLoaded("tavi"); }, 5000));
    ASSERT_TRUE(agent.endBySignal(SIGKILL, 5000));
    ASSERT_TRUE(isScriptLoaded("tavi"));
    ASSERT_TRUE(QFile::exists(scriptFile()));

    Agent next;
    const auto urls = next.addDownloads({"after the kill.txt"});
    ASSERT_TRUE(next.start(*display));
    EXPECT_TRUE(shakeAndPasteNewest(urls[0]));
    EXPECT_FALSE(display->shownWindowTitled("tavi", "Tavi").has_value()) << "an alert showed";
    EXPECT_TRUE(next.isRunning());
}

// Any program of the user's may put something at the script's name: a file, or a link to a file
// of the user's elsewhere. The agent replaces it with its own script, and writes nothing through
// the link.
TEST_F(KdeShakeToPaste, AFileOrLinkAtTheScriptsNameStopsNoAgentAndNoLinkIsFollowed) {
    QTemporaryDir elsewhere;
    const QString usersFile = elsewhere.filePath("notes.txt");
    const QByteArray notes = "the user's own notes\n";
    QFile file(usersFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(notes);
    file.close();
    struct Case {
        const char* name;
        std::function<bool()> plant;
    };
    const Case cases[] = {
        {"a file",
         [] {
             QFile planted(scriptFile());
             return planted.open(QIODevice::WriteOnly) && planted.write("// planted\n") > 0;
         }},
        {"a link", [&] { return QFile::link(usersFile, scriptFile()); }},
    };
    for (const Case& c : cases) {
        QFile::remove(scriptFile());
        ASSERT_TRUE(c.plant()) << c.name;
        Agent one;
        const auto urls = one.addDownloads({std::string("past ") + c.name + ".txt"});
        ASSERT_TRUE(one.start(*display)) << c.name;
        EXPECT_TRUE(shakeAndPasteNewest(urls[0])) << c.name;
        EXPECT_EQ(QFileInfo(scriptFile()).isSymLink(), false) << c.name;
        one.stop();
        EXPECT_TRUE(processEventsUntil([] { return !isScriptLoaded("tavi"); }, 3000)) << c.name;
        QFile read(usersFile);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_EQ(read.readAll(), notes) << c.name << ": written through the link";
        // The placements of the next run's dial are its own.
        QFile::remove(placements_);
    }
}

// Gives KWin those keyboard layouts (the first in force) and waits until its keymap has them.
bool useLayouts(const QString& layouts, const QString& variants) {
    static std::shared_ptr<WaylandConnection> connection = WaylandConnection::connect();
    static SeatKeymap seat(*connection);
    return useKWinLayouts(*connection, seat, layouts, variants);
}

// The whole paste under the user's layout: the dial's digits and Ctrl+V arrive as themselves
// (under Dvorak KWin reads the V key's place as K; under Russian in force, the key that types
// "v" in the US layout comes with its Cyrillic letter, which the toolkit reads as V). With
// Dvorak first and US in force, the V key's place is V: the layout in force is the one KWin told
// the agent while its dial had the keyboard.
TEST_F(KdeShakeToPaste, PastesArriveAsCtrlVUnderTheUsersLayout) {
    struct Case {
        const char* layouts;
        const char* variants;
        unsigned inForce;
    };
    // The layouts the session started with come back however the test ends.
    const std::shared_ptr<void> restore(nullptr, [](void*) { useLayouts("us", ""); });
    for (const Case& c :
         {Case{"us", "dvorak", 0}, Case{"de", "", 0}, Case{"ru,us", ",", 0}, Case{"us,us", "dvorak,", 1}}) {
        ASSERT_TRUE(useLayouts(c.layouts, c.variants)) << c.layouts << ": KWin's keymap did not change";
        if (c.inForce != 0) {
            auto call =
                QDBusMessage::createMethodCall("org.kde.KWin", "/Layouts", "org.kde.KeyboardLayouts", "setLayout");
            call << c.inForce;
            const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
            ASSERT_TRUE(reply.arguments().value(0).toBool())
                << "KWin did not switch the layout: " << reply.errorMessage().toStdString();
        }
        Agent one;
        const auto urls = one.addDownloads({std::string("under ") + c.layouts[0] + c.layouts[1] + ".txt"});
        ASSERT_TRUE(one.start(*display)) << c.layouts;
        EXPECT_TRUE(shakeAndPasteNewest(urls[0])) << c.layouts << "(" << c.variants << ")";
        processEventsFor(300);
        EXPECT_EQ(target.count("key"), 0u) << c.layouts << ": " << target.state().toStdString();
        one.stop();
        QFile::remove(placements_);
    }
}

// Run without its desktop entry, the agent is a program KWin offers no fake input to: it cannot
// paste, says so in the accessibility alert, and runs on.
TEST_F(KdeShakeToPaste, WithoutFakeInputTheAlertShowsAndTheAgentKeepsRunning) {
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath("tavi");
    ASSERT_TRUE(QFile::copy(TAVI_BINARY_DIR "/tavi", copy));
    ASSERT_TRUE(agent.launch(copy));
    EXPECT_TRUE(processEventsUntil([&] { return display->shownWindowTitled("tavi", "Tavi").has_value(); }, 10000))
        << "no alert";
    EXPECT_TRUE(agent.isRunning());
}

// When the compositor goes in the middle of a run, the agent ends promptly and cleanly, as when
// the X server goes. The session ends with it: this suite runs in a session of its own.
TEST_F(KdeShakeToPaste, CompositorGoneMidPasteEndsTheAgentCleanly) {
    const qint64 kwin = qEnvironmentVariableIntValue("TAVI_KWIN_PID");
    ASSERT_GT(kwin, 0) << "TAVI_KWIN_PID is not set: run under tests/kde/kwin-session";
    agent.addDownloads({"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"});
    ASSERT_TRUE(agent.start(*display));
    shake();
    ASSERT_TRUE(waitForDial());
    ASSERT_TRUE(processEventsUntil([&] { return !target.isActive(); }, 3000));
    ASSERT_TRUE(input.key(KEY_5));
    ASSERT_TRUE(processEventsUntil([&] { return target.pastes().size() >= 1; }, 10000)) << target.state().toStdString();

    display.reset();
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(kwin), SIGKILL);
    const bool ended = agent.waitForEnd(5000);
    const qint64 ms = clock.elapsed();
    ASSERT_TRUE(ended) << "the agent hangs without its compositor";
    EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit) << "ended by a signal: " << agent.exitCode();
    std::cout << "agent ended " << ms << " ms after its compositor, exit code " << agent.exitCode() << "\n";
}

}  // namespace
}  // namespace tavi::test
