// The KWin script in a real headless kwin_wayland (tests/kde/kwin-session): loaded from
// its private file, the pointer moved through KWin's fake input, native Wayland windows in front.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "platform/kwin/KWinAccessibility.h"
#include "platform/kwin/KWinEventMonitors.h"
#include "platform/kwin/KWinMenuPointer.h"
#include "platform/kwin/KWinScript.h"
#include "platform/kwin/KWinWorkspace.h"
#include "platform/qt/QtAlerts.h"
#include "platform/qt/QtScreen.h"
#include "platform/qt/QtScreenCoordinates.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandOutputs.h"
#include "support/EventLoop.h"
#include "support/X11Display.h"

namespace tavi {
namespace {

using test::processEventsFor;

// Most waits here are for KWin's answer to something just done.
bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    return test::processEventsUntil(done, timeoutMs);
}

QDBusMessage callScripting(const QString& method, const QVariantList& arguments,
                           QDBusConnection bus = QDBusConnection::sessionBus()) {
    auto message = QDBusMessage::createMethodCall("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, 3000);
}

bool isScriptLoaded(const QString& plugin) {
    return callScripting("isScriptLoaded", {plugin}).arguments().value(0).toBool();
}

// KWin's fake input, through the test program KWin offers it to.
class FakeInput {
public:
    bool start() {
        process_.start(TAVI_BINARY_DIR "/tests/kwin_fake_input", QStringList{});
        return process_.waitForStarted(5000);
    }
    ~FakeInput() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(3000)) process_.kill();
    }
    bool send(const QString& command) {
        process_.write((command + "\n").toLatin1());
        process_.waitForBytesWritten(1000);
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(5000)) return false;
        return process_.readLine().trimmed() == "ok";
    }
    bool moveTo(int x, int y) { return send(QString("move %1 %2").arg(x).arg(y)); }
    bool click() { return send("click"); }
    QString errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

private:
    QProcess process_;
};

// A native Wayland window (Qt on its Wayland platform) that logs each time it becomes active. Run
// from a copy named `name`, whose file name Qt makes the window's application id.
class NativeWindow {
public:
    explicit NativeWindow(const QString& name = "wayland_paste_target") {
        program_ = folder_.filePath(name);
        QFile::copy(TAVI_BINARY_DIR "/tests/wayland_paste_target", program_);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "wayland");
        process_.setProcessEnvironment(env);
    }
    ~NativeWindow() { close(); }

    bool start() {
        process_.start(program_, {log_});
        return process_.waitForStarted(5000) && processEventsUntil([&] { return activations() >= 1; }, 10000);
    }
    void close() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
    }
    int activations() const {
        QFile file(log_);
        if (!file.open(QIODevice::ReadOnly)) return 0;
        return int(file.readAll().count("active\n"));
    }

private:
    QTemporaryDir folder_;
    QString program_;
    QString log_ = folder_.filePath("window.log");
    QProcess process_;
};

class KWinRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "tavi-kwin-tests";
        static char* argv[] = {name, nullptr};
        // Qt on Wayland, or on XWayland when TAVI_KWIN_QPA says xcb.
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("TAVI_KWIN_QPA", "wayland").toLatin1());
        if (!QCoreApplication::instance()) new QApplication(argc, argv);
        // As the agent does: KWin's logical desktop through a Wayland connection of its own.
        static std::shared_ptr<WaylandConnection> wayland = WaylandConnection::connect();
        static std::unique_ptr<WaylandOutputs> outputs = wayland ? std::make_unique<WaylandOutputs>(*wayland) : nullptr;
        if (outputs) QtScreenCoordinates::setCompositorDesktop([] { return outputs->logicalDesktop(); });
    }

    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        ASSERT_TRUE(callScripting("isScriptLoaded", {QString("none")}).type() == QDBusMessage::ReplyMessage)
            << "no KWin on the session bus: run under tests/kde/kwin-session";
        ASSERT_TRUE(input.start());
    }

    // Collects the global monitor's moves, as the core sees them, into `moves`.
    void watchPointer(KWinEventMonitors& monitors) {
        EXPECT_TRUE(monitors.addGlobalMonitor(EventMask::MouseMoved,
                                              [this](const Event& event) { moves.push_back(event.location); }));
    }

    // The output in KWin's logical pixels, which Qt on Wayland counts too (and Qt on XWayland
    // where KWin scales XWayland, as 5.27 does).
    static QSize output() {
        const QPointF corner =
            QtScreenCoordinates::toCompositor(QPointF(QGuiApplication::primaryScreen()->geometry().width(),
                                                      QGuiApplication::primaryScreen()->geometry().height()));
        return {qRound(corner.x()), qRound(corner.y())};
    }
    // Qt's points per KWin point as the session stands: KWin 6 leaves XWayland unscaled and gives
    // X11 clients its device pixels; KWin 5.27 scales it.
    static double expectedQtScale() {
        const bool unscaledXWayland =
            QGuiApplication::platformName() == "xcb" && qEnvironmentVariableIntValue("TAVI_KWIN_VERSION") >= 6;
        return unscaledXWayland ? qEnvironmentVariable("TAVI_KWIN_SCALE", "1").toDouble() : 1;
    }

    // Moves the pointer and waits for the monitor to see it there (KWin's y is down, the core's up
    // from the output's bottom edge).
    bool moveAndSee(int x, int y) {
        const Point expected{double(x), double(output().height() - y)};
        return input.moveTo(x, y) && processEventsUntil([&] { return !moves.empty() && moves.back() == expected; });
    }

    FakeInput input;
    std::vector<Point> moves;
};

TEST_F(KWinRoad, LoadsFromAPrivateFileReportsAndUnloadsAtExit) {
    // A script of the agent's name left behind by an agent that did not end cleanly.
    QTemporaryDir folder;
    QFile leftover(folder.filePath("leftover.js"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("// nothing\n");
    leftover.close();
    ASSERT_GE(callScripting("loadScript", {leftover.fileName(), QString("tavi")}).arguments().value(0).toInt(), 0);

    const QString file = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/tavi-kwin.js";
    {
        auto script = std::make_shared<KWinScript>();
        KWinAccessibility trustedWith(script, [] { return true; });
        KWinAccessibility trustedWithout(script, [] { return false; });
        EXPECT_TRUE(trustedWith.isProcessTrusted(true));
        EXPECT_FALSE(trustedWithout.isProcessTrusted(true)) << "fake input or data control missing";
        EXPECT_TRUE(isScriptLoaded("tavi"));

        struct stat info {};
        ASSERT_EQ(stat(QFile::encodeName(file).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().contains(QDBusConnection::sessionBus().baseService().toLatin1()))
            << "the script calls this agent's connection alone";
        // The script reports the pointer as soon as it runs, a call after the window in front.
        EXPECT_TRUE(processEventsUntil([&] { return script->pointer().has_value(); }, 1000));
    }
    processEventsFor(100);
    EXPECT_FALSE(isScriptLoaded("tavi"));
    EXPECT_FALSE(QFile::exists(file));
}

// Also run on an output of scale 2 (3840 x 2160 pixels), with Qt on Wayland and on XWayland
// (ctest's kwin_script_scale2*): KWin reports logical pixels, which are the core's on both; Qt's
// on XWayland are twice as many where KWin leaves XWayland unscaled (KWin 6).
TEST_F(KWinRoad, PointerMovesArriveInCoreCoordinates) {
    const double scale =
        qEnvironmentVariableIsSet("TAVI_KWIN_SCALE") ? qEnvironmentVariable("TAVI_KWIN_SCALE").toDouble() : 1;
    ASSERT_EQ(output(), QSize(1920, 1080));
    ASSERT_EQ(QtScreenCoordinates::compositorScale(), expectedQtScale());
    // Images for the dial are made at the output's density, except where KWin scales XWayland up
    // itself (5.27).
    const bool scaledXWayland =
        QGuiApplication::platformName() == "xcb" && qEnvironmentVariableIntValue("TAVI_KWIN_VERSION") < 6;
    EXPECT_EQ(QtScreen().mainScreenBackingScaleFactor(), scaledXWayland ? 1 : scale);
    if (QGuiApplication::platformName() == "wayland") {
        ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), scale);
    }
    auto script = std::make_shared<KWinScript>();
    KWinEventMonitors monitors(script);
    watchPointer(monitors);
    ASSERT_TRUE(script->hasReported(3000));
    const int width = output().width(), height = output().height();
    struct Case {
        int x, y;
    };
    for (const Case& c : {Case{100, 200}, Case{width - 1, 0}, Case{0, height - 1}, Case{width / 2, height / 2}}) {
        ASSERT_TRUE(moveAndSee(c.x, c.y)) << c.x << "," << c.y << " " << input.errors().toStdString();
        EXPECT_EQ(monitors.mouseLocation().x, c.x);
        EXPECT_EQ(monitors.mouseLocation().y, height - c.y);
        EXPECT_EQ(kwinMenuPointer(script)(), QPoint(c.x, c.y) * expectedQtScale());
    }
    // A still pointer reports nothing.
    moves.clear();
    processEventsFor(300);
    EXPECT_TRUE(moves.empty());
}

// The agent's Qt side lives on XWayland (ctest's kwin_script_scale2_xcb): on an output of
// scale 2 the menu opens where KWin has the pointer and an alert is centred on the output, in
// KWin's own terms, whether KWin scales XWayland (5.27) or leaves it unscaled (6).
TEST_F(KWinRoad, XWaylandMenuOpensAtThePointerAndAlertsAreCentred) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "for Qt on XWayland";
    auto script = std::make_shared<KWinScript>();
    KWinEventMonitors monitors(script);
    watchPointer(monitors);
    ASSERT_TRUE(script->hasReported(3000));
    ASSERT_TRUE(moveAndSee(600, 400));
    const double scale = expectedQtScale();
    test::X11Display display;
    ASSERT_TRUE(display.isOpen());
    const auto shown = [&](int width, int height) -> std::optional<test::X11Display::WindowInfo> {
        for (const auto& window : display.windowsOfClass("tavi-kwin-tests"))
            if (window.viewable && window.width == width && window.height == height) return window;
        return std::nullopt;
    };

    QMenu menu;
    menu.addAction("Open Downloads");
    menu.addAction("Quit");
    menu.popup(kwinMenuPointer(script)());
    std::optional<test::X11Display::WindowInfo> popup;
    ASSERT_TRUE(processEventsUntil([&] {
        popup = shown(menu.width(), menu.height());
        return popup.has_value();
    })) << "no menu on the X server";
    // Its corner at the pointer: X11 pixels are KWin's points times the scale KWin leaves them.
    EXPECT_NEAR(popup->x, 600 * scale, 1);
    EXPECT_NEAR(popup->y, 400 * scale, 1);
    menu.close();

    // Centred on the 1920 x 1080 output, in KWin's points, once placed: within the few dozen
    // points by which Qt's centring of the frame it expects misses the window it gets (a factor of
    // 2 would put it 480 points off).
    std::optional<test::X11Display::WindowInfo> alert;
    const auto centred = [&] {
        return alert && std::abs((alert->x + alert->width / 2.0) / scale - 960) <= 60 &&
               std::abs((alert->y + alert->height / 2.0) / scale - 540) <= 60;
    };
    QTimer::singleShot(0, [&] {
        QWidget* box = nullptr;
        processEventsUntil([&] {
            box = QApplication::activeModalWidget();
            if (box) alert = shown(box->width(), box->height());
            return centred();
        });
        if (box) box->close();
    });
    QtAlerts().runModal({.messageText = "Tavi needs fake input", .informativeText = "Centred on the screen"});
    ASSERT_TRUE(alert) << "no alert on the X server";
    EXPECT_TRUE(centred()) << "at " << alert->x << "," << alert->y << " size " << alert->width << "x" << alert->height
                           << " (X11 pixels, " << scale << " per KWin point)";
}

TEST_F(KWinRoad, CallsFromAnotherBusClientAreRefused) {
    auto script = std::make_shared<KWinScript>();
    KWinEventMonitors monitors(script);
    KWinWorkspace workspace(script);
    watchPointer(monitors);
    ASSERT_TRUE(script->hasReported(3000));
    ASSERT_TRUE(moveAndSee(300, 400));
    moves.clear();
    const auto front = workspace.frontmostApplication();

    QDBusConnection intruder = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "intruder");
    struct Call {
        const char* member;
        QVariantList arguments;
    };
    for (const Call& call : {Call{"PointerMoved", {5, 5}}, Call{"WindowActivated", {QString("{0}"), QString("x")}},
                             Call{"WindowRemoved", {QString("{0}")}}, Call{"Done", {QString("tavi")}}}) {
        auto message = QDBusMessage::createMethodCall(QDBusConnection::sessionBus().baseService(),
                                                      KWinScript::objectPath, "io.github.tavi.KWin1", call.member);
        message.setArguments(call.arguments);
        QDBusMessage reply;
        QThread* caller = QThread::create([&] { reply = intruder.call(message, QDBus::Block, 3000); });
        caller->start();
        processEventsUntil([&] { return caller->isFinished(); });
        caller->wait();
        delete caller;
        EXPECT_EQ(reply.errorName(), "org.freedesktop.DBus.Error.AccessDenied") << call.member;
    }
    QDBusConnection::disconnectFromBus("intruder");
    processEventsFor(100);
    for (const Point& p : moves) ADD_FAILURE() << "a move arrived: " << p.x << "," << p.y;
    EXPECT_EQ(script->pointer(), QPoint(300, 400));
    EXPECT_EQ(workspace.frontmostApplication(), front);
    EXPECT_TRUE(isScriptLoaded("tavi"));
}

TEST_F(KWinRoad, FrontWindowIsTheNativeClientAndActivationBringsItBack) {
    auto script = std::make_shared<KWinScript>();
    KWinWorkspace workspace(script);
    ASSERT_TRUE(script->load());
    ASSERT_TRUE(script->hasReported(3000));

    NativeWindow first;
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(processEventsUntil([&] { return workspace.frontmostApplication().has_value(); }));
    const ApplicationHandle firstHandle = *workspace.frontmostApplication();
    EXPECT_EQ(script->activeWindowClass(), "wayland_paste_target");
    EXPECT_TRUE(workspace.isRunning(firstHandle));

    NativeWindow second;
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(processEventsUntil([&] { return workspace.frontmostApplication() != firstHandle; }));
    const ApplicationHandle secondHandle = *workspace.frontmostApplication();

    workspace.activate(firstHandle);
    EXPECT_TRUE(processEventsUntil([&] { return workspace.frontmostApplication() == firstHandle; }));
    EXPECT_TRUE(processEventsUntil([&] { return first.activations() >= 2; })) << "the window itself was not activated";
    // The one-shot script is gone once it has done its work, and its file with it.
    EXPECT_TRUE(processEventsUntil(
        [&] { return !isScriptLoaded(QString("tavi-activate-%1-1").arg(QCoreApplication::applicationPid())); }));
    const QStringList left = QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
                                 .entryList({"tavi-activate-*"}, QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();

    second.close();
    EXPECT_TRUE(processEventsUntil([&] { return !workspace.isRunning(secondHandle); }));
    EXPECT_TRUE(workspace.isRunning(firstHandle));
    // A window that has gone is not brought back, and nothing else comes forward in its place.
    workspace.activate(secondHandle);
    processEventsFor(300);
    EXPECT_EQ(workspace.frontmostApplication(), firstHandle);
}

TEST_F(KWinRoad, PasteShortcutFollowsTheFrontWindowsApplicationId) {
    auto script = std::make_shared<KWinScript>();
    KWinWorkspace workspace(script);
    ASSERT_TRUE(script->load());
    ASSERT_TRUE(script->hasReported(3000));
    struct Case {
        const char* applicationId;
        PasteShortcut shortcut;
    };
    for (const Case& c : {Case{"foot", {KeyCode::V, KeyFlag::Command | KeyFlag::Shift, false}},
                          Case{"kitty", {KeyCode::V, KeyFlag::Command | KeyFlag::Shift, false}}, Case{"editor", {}}}) {
        NativeWindow window(c.applicationId);
        ASSERT_TRUE(window.start()) << c.applicationId;
        ASSERT_TRUE(processEventsUntil([&] { return script->activeWindowClass() == c.applicationId; }))
            << c.applicationId << " front: " << script->activeWindowClass().toStdString();
        EXPECT_EQ(workspace.frontmostPasteShortcut(), c.shortcut) << c.applicationId;
    }
}

// An X11 window under XWayland is named by its WM_CLASS, and brought back like a native one.
TEST_F(KWinRoad, XWaylandWindowIsFrontAndBroughtBack) {
    auto script = std::make_shared<KWinScript>();
    KWinWorkspace workspace(script);
    ASSERT_TRUE(script->load());
    ASSERT_TRUE(script->hasReported(3000));
    QProcess xterm;
    xterm.start("xterm", {});
    ASSERT_TRUE(xterm.waitForStarted(5000)) << "xterm is one of the test packages";
    ASSERT_TRUE(processEventsUntil(
        [&] { return script->activeWindowClass().compare("XTerm", Qt::CaseInsensitive) == 0; }, 10000))
        << "front: " << script->activeWindowClass().toStdString();
    const ApplicationHandle terminal = *workspace.frontmostApplication();
    EXPECT_EQ(workspace.frontmostPasteShortcut(), (PasteShortcut{KeyCode::Insert, KeyFlag::Shift, true}));

    NativeWindow window;
    ASSERT_TRUE(window.start());
    ASSERT_TRUE(processEventsUntil([&] { return workspace.frontmostApplication() != terminal; }));
    workspace.activate(terminal);
    EXPECT_TRUE(processEventsUntil([&] { return workspace.frontmostApplication() == terminal; }));
    xterm.terminate();
    xterm.waitForFinished(3000);
    EXPECT_TRUE(processEventsUntil([&] { return !workspace.isRunning(terminal); }));
}

}  // namespace
}  // namespace tavi
