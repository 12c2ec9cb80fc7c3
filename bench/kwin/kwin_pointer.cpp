// The two sides of bench/kwin-cost.sh, which runs inside tests/kde/kwin-session.
//
// Usage: kwin_pointer agent            the KWin backend as the agent has it: the script loaded
//                                      through KWinScript, a global pointer monitor that reads
//                                      the position as the shake detector does
//        kwin_pointer floor            a bare Qt D-Bus client that has KWin run the same script
//                                      for its own connection and answers each call, doing nothing
//        kwin_pointer activation RUNS  brings two native windows forward in turn RUNS times;
//                                      prints the median milliseconds from the request to KWin's
//                                      report of the new front window, and the median of a plain
//                                      round trip to KWin's scripting interface
// `agent` and `floor` print "ready" once their script reports, and on SIGTERM the number of
// moves they received.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/kwin/KWinScript.h"
#include "platform/kwin/KWinSources.h"
#include "platform/qt/QtEventMonitors.h"
#include "platform/qt/QtWorkspace.h"

namespace {

long moves = 0;

void quitOnTerm() {
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
}

QDBusMessage callScripting(const QString& method, const QVariantList& arguments) {
    auto message = QDBusMessage::createMethodCall("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 3000);
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

int agent() {
    auto script = std::make_shared<tavi::KWinScript>();
    tavi::QtEventMonitors monitors(std::make_unique<tavi::KWinPointerSource>(script));
    double sum = 0;
    const auto token = monitors.addGlobalMonitor(tavi::EventMask::MouseMoved, [&](const tavi::Event&) {
        ++moves;
        sum += monitors.mouseLocation().x;
    });
    if (!token || !script->hasReported(3000)) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    quitOnTerm();
    QCoreApplication::exec();
    std::printf("%ld\n", moves - 1);  // less the report of the script's start
    return sum < 0;
}

// Answers every call, as KWin waits for a reply to each.
class BareObject : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        connection.send(message.createReply());
        if (message.member() == "PointerMoved") ++moves;
        return true;
    }
};

int bareClient() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    BareObject object;
    bus.registerVirtualObject(tavi::KWinScript::objectPath, &object);
    QFile source(TAVI_SOURCE_DIR "/src/platform/kwin/tavi.js");
    QTemporaryDir folder;
    QFile script(folder.filePath("floor.js"));
    if (!source.open(QIODevice::ReadOnly) || !script.open(QIODevice::WriteOnly)) return 1;
    script.write(source.readAll().replace("@AGENT@", bus.baseService().toLatin1()));
    script.close();
    if (callScripting("loadScript", {script.fileName(), QString("tavi-floor")}).arguments().value(0).toInt() < 0)
        return 1;
    callScripting("start", {});
    if (!waitFor([] { return moves > 0; }, 3000)) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    quitOnTerm();
    QCoreApplication::exec();
    callScripting("unloadScript", {QString("tavi-floor")});
    std::printf("%ld\n", moves - 1);
    return 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int activation(int runs) {
    auto script = std::make_shared<tavi::KWinScript>();
    tavi::QtWorkspace workspace(std::make_shared<tavi::KWinFrontWindow>(script));
    if (!script->load() || !script->hasReported(3000)) return 1;
    std::vector<std::unique_ptr<QProcess>> windows;
    std::vector<tavi::ApplicationHandle> handles;
    QTemporaryDir folder;
    for (int i = 0; i < 2; ++i) {
        auto window = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "wayland");
        window->setProcessEnvironment(env);
        window->start(TAVI_BINARY_DIR "/tests/wayland_paste_target", {folder.filePath(QString::number(i))});
        const auto before = workspace.frontmostApplication();
        if (!waitFor([&] { return workspace.frontmostApplication() && workspace.frontmostApplication() != before; },
                     10000))
            return 1;
        handles.push_back(*workspace.frontmostApplication());
        windows.push_back(std::move(window));
    }
    std::vector<double> activations, roundTrips;
    for (int run = 0; run < runs; ++run) {
        const tavi::ApplicationHandle wanted = handles[run % 2];
        QElapsedTimer clock;
        clock.start();
        workspace.activate(wanted);
        if (!waitFor([&] { return workspace.frontmostApplication() == wanted; }, 3000)) return 1;
        activations.push_back(clock.nsecsElapsed() / 1e6);
        clock.restart();
        callScripting("isScriptLoaded", {QString("tavi")});
        roundTrips.push_back(clock.nsecsElapsed() / 1e6);
        waitFor([] { return false; }, 50);  // the one-shot script reports back and is unloaded
    }
    for (auto& window : windows) {
        window->terminate();
        window->waitForFinished(3000);
    }
    std::printf("%.2f %.3f %d\n", median(activations), median(roundTrips), runs);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "wayland");
    QGuiApplication app(argc, argv);
    const QString mode = argc > 1 ? argv[1] : "";
    if (mode == "agent") return agent();
    if (mode == "floor") return bareClient();
    if (mode == "activation" && argc > 2) return activation(std::max(1, std::atoi(argv[2])));
    std::fprintf(stderr, "usage: kwin_pointer agent | floor | activation RUNS\n");
    return 2;
}
