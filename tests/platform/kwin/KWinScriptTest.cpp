// The KWin script in a real headless kwin_wayland (tests/kde/kwin-session): loaded from
// its private file, the pointer moved through KWin's fake input, native Wayland windows in front.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/kwin/KWinAccessibility.h"
#include "platform/kwin/KWinScript.h"
#include "platform/kwin/KWinSources.h"
#include "platform/qt/PointerSource.h"
#include "platform/qt/QtAlerts.h"
#include "platform/qt/QtEventMonitors.h"
#include "platform/qt/QtScreen.h"
#include "platform/qt/QtScreenCoordinates.h"
#include "platform/qt/QtWorkspace.h"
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

QString runtimeFolder() { return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation); }

// A script of the agent's name loaded into KWin from `folder`, as one an agent that did not end
// cleanly leaves behind.
void loadLeftoverScript(const QTemporaryDir& folder) {
    QFile leftover(folder.filePath("leftover.js"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("// nothing\n");
    leftover.close();
    ASSERT_GE(callScripting("loadScript", {leftover.fileName(), QString("tavi")}).arguments().value(0).toInt(), 0);
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What this program writes on standard error while it lives (a pipe: a file's size limit does
// not apply to it). Holds up to the pipe's buffer, 64 KiB.
class StandardErrorCapture {
public:
    StandardErrorCapture() {
        if (pipe2(ends_, O_CLOEXEC | O_NONBLOCK) != 0) return;
        fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        dup2(ends_[1], STDERR_FILENO);
    }
    ~StandardErrorCapture() { text(); }
    QString text() {
        if (saved_ >= 0) {
            fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            close(ends_[1]);
            saved_ = -1;
            char chunk[4096];
            for (ssize_t n; (n = read(ends_[0], chunk, sizeof chunk)) > 0;) text_.append(chunk, n);
            close(ends_[0]);
        }
        return QString::fromLocal8Bit(text_);
    }

private:
    int ends_[2] = {-1, -1};
    int saved_ = -1;
    QByteArray text_;
};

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
    int activations() const { return timesLogged("active\n"); }
    int deactivations() const { return timesLogged("deactivated\n"); }

private:
    int timesLogged(const char* line) const {
        QFile file(log_);
        if (!file.open(QIODevice::ReadOnly)) return 0;
        return int(file.readAll().count(line));
    }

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
    void watchPointer(QtEventMonitors& monitors) {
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
    ASSERT_NO_FATAL_FAILURE(loadLeftoverScript(folder));

    const QString file = runtimeFolder() + "/tavi-kwin.js";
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

// Whatever is left at the script's name (another agent's script, a file or a link another
// program of the user's put there, a folder) is no reason not to load: a new private file takes
// the name, and what a link points to is never written.
TEST_F(KWinRoad, WhateverIsAtTheScriptsNameIsReplacedAndNoLinkIsFollowed) {
    const QString file = runtimeFolder() + "/tavi-kwin.js";
    QTemporaryDir elsewhere;
    const QString pointedTo = elsewhere.filePath("target.js");
    const QByteArray original = "// not the agent's\n";
    struct Case {
        const char* name;
        std::function<bool()> plant;
    };
    const auto writeFile = [](const QString& path, const QByteArray& text, QFile::Permissions permissions) {
        QFile planted(path);
        return planted.open(QIODevice::WriteOnly) && planted.write(text) == text.size() &&
               planted.setPermissions(permissions);
    };
    const Case cases[] = {
        {"a file another agent left", [&] { return writeFile(file, "callDBus(\":1.9999\");\n", QFile::ReadOwner); }},
        {"a file open to all", [&] { return writeFile(file, original, QFile::Permissions(0x7777)); }},
        {"a link to a file",
         [&] {
             return writeFile(pointedTo, original, QFile::ReadOwner | QFile::WriteOwner) &&
                    QFile::link(pointedTo, file);
         }},
        {"a link to nowhere", [&] { return QFile::link(elsewhere.filePath("missing.js"), file); }},
        {"a folder", [&] { return QDir().mkpath(file + "/inside"); }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.plant()) << c.name;
        QString loadedFrom;
        {
            auto script = std::make_shared<KWinScript>();
            ASSERT_TRUE(script->load()) << c.name << ": " << script->problem().toStdString();
            EXPECT_TRUE(script->hasReported(3000)) << c.name;
            EXPECT_TRUE(script->problem().isEmpty()) << c.name;
            // The folder is no file of the agent's: it stays, and the script goes beside it.
            loadedFrom = QFileInfo(file).isDir() ? runtimeFolder() + QString("/tavi-kwin-%1.js").arg(getpid()) : file;
            struct stat info {};
            ASSERT_EQ(lstat(QFile::encodeName(loadedFrom).constData(), &info), 0) << c.name;
            EXPECT_TRUE(S_ISREG(info.st_mode)) << c.name;
            EXPECT_EQ(info.st_mode & 07777, 0600u) << c.name;
            EXPECT_TRUE(contentOf(loadedFrom).contains(QDBusConnection::sessionBus().baseService().toLatin1()))
                << c.name;
        }
        EXPECT_FALSE(QFile::exists(loadedFrom)) << c.name << ": left behind";
        if (QFileInfo(file).isDir()) {
            EXPECT_TRUE(QFileInfo(file + "/inside").isDir()) << "the folder was touched";
            QDir(file).removeRecursively();
        }
        EXPECT_FALSE(QFile::exists(elsewhere.filePath("missing.js"))) << c.name << ": the link was followed";
        if (QFile::exists(pointedTo)) {
            EXPECT_EQ(contentOf(pointedTo), original) << c.name << ": the link was followed";
        }
        // No temporary file is left beside it.
        const QStringList left = QDir(runtimeFolder()).entryList({"tavi-kwin*"}, QDir::AllEntries | QDir::System);
        EXPECT_TRUE(left.isEmpty()) << c.name << ": " << left.join(' ').toStdString();
    }
}

// A script of Tavi's name left loaded by an agent that was killed keeps calling that agent's
// connection, which is gone; the next agent unloads it and loads its own, over the file it left.
TEST_F(KWinRoad, AScriptLeftByAKilledAgentIsUnloadedAndItsFileReplaced) {
    const QString file = runtimeFolder() + "/tavi-kwin.js";
    {
        QFile left(file);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write(
            "callDBus(\":1.9999\", \"/io/github/tavi/KWin\", \"io.github.tavi.KWin1\", \"PointerMoved\", 1, 1);\n");
        left.close();
        left.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    ASSERT_GE(callScripting("loadScript", {file, QString("tavi")}).arguments().value(0).toInt(), 0);
    ASSERT_TRUE(isScriptLoaded("tavi"));

    auto script = std::make_shared<KWinScript>();
    QtEventMonitors monitors(std::make_unique<KWinPointerSource>(script));
    watchPointer(monitors);
    ASSERT_TRUE(script->hasReported(3000)) << script->problem().toStdString();
    EXPECT_TRUE(moveAndSee(640, 360));
    EXPECT_TRUE(moveAndSee(641, 360));
}

// When the script cannot be written (here no file may grow: the same failure as a full disk's),
// the agent says why on standard error and in the trust check's reason, which the alert shows,
// once however often it is asked; nothing of Tavi's name stays loaded and nothing is left in the
// folder.
TEST_F(KWinRoad, AScriptThatCannotBeWrittenSaysWhy) {
    const QString file = runtimeFolder() + "/tavi-kwin.js";
    // A script a killed agent left loaded goes all the same: it calls a connection that is gone.
    QTemporaryDir folder;
    ASSERT_NO_FATAL_FAILURE(loadLeftoverScript(folder));
    auto script = std::make_shared<KWinScript>();
    KWinAccessibility trust(script, [] { return true; });
    bool trusted = true;
    QString said;
    {
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        const rlimit none{0, saved.rlim_max};
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        StandardErrorCapture errors;
        setrlimit(RLIMIT_FSIZE, &none);
        trusted = trust.isProcessTrusted(true);
        trusted = trust.isProcessTrusted(true) || trusted;
        setrlimit(RLIMIT_FSIZE, &saved);
        said = errors.text();
        signal(SIGXFSZ, oldHandler);
    }
    EXPECT_FALSE(trusted);
    EXPECT_FALSE(isScriptLoaded("tavi"));
    const QStringList left = QDir(runtimeFolder()).entryList({"tavi-kwin*"}, QDir::AllEntries | QDir::System);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
    const QString expected = "cannot write Tavi's KWin script " + file + ": " + QString::fromLocal8Bit(strerror(EFBIG));
    EXPECT_EQ(script->problem(), expected);
    EXPECT_EQ(said, "tavi: " + expected + "\n");
    EXPECT_EQ(trust.untrustedReason(), ("C" + expected.mid(1) + ".").toStdString());

    // Once it can be written, it loads and the reason is gone.
    EXPECT_TRUE(trust.isProcessTrusted(true));
    EXPECT_TRUE(trust.untrustedReason().empty());
    EXPECT_TRUE(script->problem().isEmpty());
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
    QtEventMonitors monitors(std::make_unique<KWinPointerSource>(script));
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
        EXPECT_EQ(KWinPointerSource(script).location(), QPointF(c.x, c.y));
        KWinPointerSource source(script);
        EXPECT_EQ(menuPointOf(source), QPoint(c.x, c.y) * expectedQtScale());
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
    QtEventMonitors monitors(std::make_unique<KWinPointerSource>(script));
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
    KWinPointerSource pointer(script);
    menu.popup(menuPointOf(pointer));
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

// The script paces the pointer as a 125 Hz mouse gives it: six strokes of 72 px at 1,500 px/s
// reported at 125 Hz arrive report by report, at 1,000 Hz as no more than one call per 6 ms; the
// last position arrives either way, and a still pointer calls nothing.
TEST_F(KWinRoad, AFastMouseIsPacedAndItsLastPositionArrives) {
    auto script = std::make_shared<KWinScript>();
    QtEventMonitors monitors(std::make_unique<KWinPointerSource>(script));
    watchPointer(monitors);
    ASSERT_TRUE(script->hasReported(3000));
    const int x = 600, y = 300;
    const Point end{double(x), double(output().height() - y)};
    struct Case {
        double rate;
        std::size_t least, most;
    };
    // 288 ms of strokes: 36 reports of 12 px at 125 Hz; 288 of 1.5 px at 1,000 Hz.
    // On a loaded machine the mover's reports bunch now and then, and reports closer than 6 ms are
    // merged by design: at 125 Hz most, not all, come one signal each.
    for (const Case& c : {Case{125, 24, 37}, Case{1000, 20, 288 / 6 + 3}}) {
        SCOPED_TRACE(c.rate);
        ASSERT_TRUE(moveAndSee(x + 1, y));
        processEventsFor(100);
        moves.clear();
        ASSERT_TRUE(input.send(QString("strokes 6 72 1500 %1 %2 %3").arg(c.rate).arg(x).arg(y)));
        EXPECT_TRUE(processEventsUntil([&] { return !moves.empty() && moves.back() == end; }, 1000));
        processEventsFor(100);
        EXPECT_GE(moves.size(), c.least);
        EXPECT_LE(moves.size(), c.most);
        EXPECT_EQ(monitors.mouseLocation(), end);
        moves.clear();
        processEventsFor(300);
        EXPECT_TRUE(moves.empty()) << "a still pointer was reported";
    }
}

TEST_F(KWinRoad, CallsFromAnotherBusClientAreRefused) {
    auto script = std::make_shared<KWinScript>();
    QtEventMonitors monitors(std::make_unique<KWinPointerSource>(script));
    QtWorkspace workspace(std::make_shared<KWinFrontWindow>(script));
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
    QtWorkspace workspace(std::make_shared<KWinFrontWindow>(script));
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
    // Until the first window has heard it is no longer active, activating it tells it nothing new.
    ASSERT_TRUE(processEventsUntil([&] { return first.deactivations() >= 1; })) << "the first window kept its focus";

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
    QtWorkspace workspace(std::make_shared<KWinFrontWindow>(script));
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
    QtWorkspace workspace(std::make_shared<KWinFrontWindow>(script));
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
