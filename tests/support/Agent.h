#pragma once

#include <linux/close_range.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "support/DesktopTest.h"
#include "support/X11Display.h"

namespace tavi::test {

// The agent binary running as a user would start it, with a home of its own: an empty
// settings folder and a Downloads folder the test fills.
class Agent {
public:
    Agent() {
        QDir(home_.path()).mkpath("Downloads");
        QDir(home_.path()).mkpath("config");
    }
    ~Agent() { stop(); }
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    QString downloads() const { return home_.filePath("Downloads"); }
    QString settingsFile() const { return home_.filePath("config/tavi/tavi.conf"); }
    // The settings the agent reads when it starts: `lines` of its [General] section.
    bool writeSettings(const QByteArray& lines) {
        QDir(home_.path()).mkpath("config/tavi");
        const QByteArray text = "[General]\n" + lines;
        QFile file(settingsFile());
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

    // Files named `names` in Downloads, created in order so the last is the newest.
    std::vector<std::string> addDownloads(const std::vector<std::string>& names) {
        std::vector<std::string> urls;
        for (const std::string& name : names) {
            const QString path = QDir(downloads()).filePath(QString::fromStdString(name));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << "cannot write " << path.toStdString();
            file.write(QByteArray::fromStdString(name + "\n"));
            file.close();
            urls.push_back(QUrl::fromLocalFile(path).toEncoded().toStdString());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return urls;
    }

    // The agent starts with at most `most` descriptors, soft and hard limit alike, and none of
    // the test's own.
    void limitDescriptors(rlim_t most) {
        process_.setChildProcessModifier([most] {
            close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            const rlimit limit{most, most};
            setrlimit(RLIMIT_NOFILE, &limit);
        });
    }

    // Starts the agent and waits until it says it is up: it claims the display's agent selection
    // once launched, and where a system tray runs its icon sits in the tray. False when it ended.
    bool start(const X11Display& display) {
        const Window earlierClaim = display.screenSelectionOwner(agentSelection);
        if (!launch()) return false;
        // A StatusNotifierItem host draws the icon itself: only an XEmbed tray holds a window of it.
        const bool trayRuns = display.screenSelectionOwner("_NET_SYSTEM_TRAY_S") != None && !statusNotifierHostRuns();
        bool up = false;
        processEventsUntil(
            [&] {
                const Window claim = display.screenSelectionOwner(agentSelection);
                up = claim != None && claim != earlierClaim && (!trayRuns || display.trayHolds("tavi"));
                return up || !isRunning();
            },
            10000);
        return up && isRunning();
    }

    // Starts the process without waiting for its launch to end (which an alert at launch holds up);
    // `program` is the agent binary, or a copy of it elsewhere.
    bool launch(const QString& program = TAVI_BINARY_DIR "/tavi") {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home_.path());
        env.insert("XDG_CONFIG_HOME", home_.filePath("config"));
        env.remove("XDG_DOWNLOAD_DIR");
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(keepErrors_ ? QProcess::ForwardedOutputChannel
                                                   : QProcess::ForwardedErrorChannel);
        process_.start(program, {});
        return process_.waitForStarted(5000);
    }

    // Keeps what the agent writes to standard error for errors() rather than passing it on;
    // before launch.
    void keepErrors() { keepErrors_ = true; }
    QString errors() {
        if (keepErrors_) errors_ += QString::fromUtf8(process_.readAllStandardError());
        return errors_;
    }

    // Asked as the agent asks, on the session bus the agent would use.
    static bool statusNotifierHostRuns() {
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        if (address.isEmpty()) return false;
        bool runs = false;
        {
            QDBusConnection bus = QDBusConnection::connectToBus(address, "tavi-test-host-check");
            runs = bus.isConnected() && bus.interface()->isServiceRegistered("org.kde.StatusNotifierWatcher");
        }
        QDBusConnection::disconnectFromBus("tavi-test-host-check");
        return runs;
    }

    // The selection that the agent on a display owns, one per screen.
    static constexpr const char* agentSelection = "_TAVI_AGENT_S";

    bool isRunning() const { return process_.state() == QProcess::Running; }
    qint64 pid() const { return process_.processId(); }

    // Sends `signal` and waits up to `timeoutMs` for the agent to end; false if it still runs.
    bool endBySignal(int signal, int timeoutMs) {
        ::kill(pid(), signal);
        return waitForEnd(timeoutMs);
    }
    bool waitForEnd(int timeoutMs) {
        return process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
    }
    QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }
    int exitCode() const { return process_.exitCode(); }
    bool endedNormally() const { return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0; }

    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }

private:
    QTemporaryDir home_;
    QProcess process_;
    bool keepErrors_ = false;
    QString errors_;
};

}  // namespace tavi::test
