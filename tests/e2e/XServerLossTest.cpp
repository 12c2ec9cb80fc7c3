// When the X server goes away under a running agent, the agent ends promptly and cleanly: it
// neither hangs on a dead connection nor dies of a signal (no core dump). The server here is a
// private Xvfb, so the session's display is untouched. Started with no display at all, it says
// so and ends with an error instead of Qt's abort.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <iostream>

#include "support/Agent.h"
#include "support/DesktopTest.h"
#include "support/X11Display.h"

namespace tavi::test {
namespace {

class PrivateXServer {
public:
    PrivateXServer() {
        server_.setProcessChannelMode(QProcess::SeparateChannels);
        // Xvfb writes the display number it picked to the given descriptor: 1 is its stdout.
        server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "800x600x24", "-noreset", "-nolisten", "tcp"});
        if (!server_.waitForStarted(5000)) return;
        processEventsUntil([&] { return server_.canReadLine() || server_.state() != QProcess::Running; }, 10000);
        const QByteArray number = server_.readLine().trimmed();
        if (!number.isEmpty()) display_ = ":" + QString::fromLatin1(number);
    }
    ~PrivateXServer() {
        server_.kill();
        server_.waitForFinished();
    }

    QString display() const { return display_; }
    void kill() { server_.kill(); }

private:
    QProcess server_;
    QString display_;
};

TEST(XServerLoss, TheAgentEndsWithinASecondWithoutASignal) {
    static int argc = 1;
    static char name[] = "tavi-e2e";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);

    PrivateXServer server;
    ASSERT_FALSE(server.display().isEmpty()) << "Xvfb did not start";
    QTemporaryDir home;
    QDir(home.path()).mkpath("Downloads");
    QProcess agent;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", server.display());
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    agent.setProcessEnvironment(env);
    agent.setProcessChannelMode(QProcess::MergedChannels);
    agent.start(TAVI_BINARY_DIR "/tavi", {});
    ASSERT_TRUE(agent.waitForStarted(5000));
    {
        const X11Display other(server.display().toLocal8Bit().constData());
        ASSERT_TRUE(processEventsUntil(
            [&] {
                return other.screenSelectionOwner(Agent::agentSelection) != None || agent.state() != QProcess::Running;
            },
            10000));
    }
    ASSERT_EQ(agent.state(), QProcess::Running) << agent.readAll().toStdString();

    QElapsedTimer clock;
    clock.start();
    server.kill();
    const bool ended = agent.waitForFinished(5000);
    const qint64 ms = clock.elapsed();
    if (!ended) {
        agent.kill();
        agent.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the agent hangs without its X server";
    EXPECT_LT(ms, 1000);
    EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit) << "ended by a signal: " << agent.exitCode();
    RecordProperty("exit_ms", std::to_string(ms));
    RecordProperty("exit_code", std::to_string(agent.exitCode()));
    std::cout << "agent ended " << ms << " ms after its X server, exit code " << agent.exitCode() << ": "
              << agent.readAll().trimmed().toStdString() << "\n";
}

// Unset and set-but-empty both mean no session; standard output stays empty.
TEST(NoGraphicalSession, TheAgentSaysSoAndEndsWithStatusOne) {
    static int argc = 1;
    static char name[] = "tavi-e2e";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);

    struct Case {
        const char* name;
        bool empty;  // set to "" rather than unset
    };
    for (const Case c : {Case{"unset", false}, Case{"empty", true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        QProcess agent;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(variable);
        if (c.empty) {
            env.insert("DISPLAY", "");
            env.insert("WAYLAND_DISPLAY", "");
        }
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        agent.setProcessEnvironment(env);
        agent.start(TAVI_BINARY_DIR "/tavi", {});
        ASSERT_TRUE(agent.waitForStarted(5000));
        if (!agent.waitForFinished(10000)) {
            agent.kill();
            agent.waitForFinished();
            FAIL() << "the agent keeps running without a display";
        }
        EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit) << "ended by a signal";
        EXPECT_EQ(agent.exitCode(), 1);
        EXPECT_EQ(agent.readAllStandardError().toStdString(),
                  "tavi: no graphical session (neither WAYLAND_DISPLAY nor DISPLAY is set)\n");
        EXPECT_EQ(agent.readAllStandardOutput().toStdString(), "");
    }
}

}  // namespace
}  // namespace tavi::test
