#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <vector>

#include "support/DesktopTest.h"

namespace tavi::test {

// Every signal of the extension's interface on the session bus, whoever it is sent to, as a
// monitor of the bus sees it (dbus-monitor): what each client was sent, not only what reached
// the test's own connections.
class BusSignalLog {
public:
    struct Signal {
        QString member;
        QString destination;  // empty for a broadcast
    };

    BusSignalLog() {
        monitor_.start("dbus-monitor", {"--session", "type='signal',interface='io.github.tavi.Shell1'"});
        monitor_.waitForStarted(5000);
        // The monitor is in place once it has printed the bus's greeting to it.
        processEventsUntil([&] { return read(), greeted_; }, 5000);
    }
    ~BusSignalLog() {
        monitor_.terminate();
        if (!monitor_.waitForFinished(3000)) monitor_.kill();
    }
    BusSignalLog(const BusSignalLog&) = delete;
    BusSignalLog& operator=(const BusSignalLog&) = delete;

    bool isRunning() const { return monitor_.state() == QProcess::Running && greeted_; }

    const std::vector<Signal>& all() {
        read();
        return signals_;
    }
    std::size_t count(const QString& member, const QString& destination) {
        std::size_t n = 0;
        for (const Signal& signal : all()) n += signal.member == member && signal.destination == destination;
        return n;
    }
    // Signals sent to anyone but `destination`, broadcasts included.
    std::size_t countNotTo(const QString& destination) {
        std::size_t n = 0;
        for (const Signal& signal : all()) n += signal.destination != destination;
        return n;
    }

private:
    void read() {
        pending_ += QString::fromUtf8(monitor_.readAllStandardOutput());
        static const QRegularExpression header(R"(^signal .*?(?:destination=(\S+) )?serial=.*member=(\w+))");
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QString line = pending_.left(end);
            pending_.remove(0, end + 1);
            if (line.startsWith("signal ") && line.contains("member=NameAcquired")) greeted_ = true;
            const auto match = header.match(line);
            if (!match.hasMatch() || !line.contains("interface=io.github.tavi.Shell1")) continue;
            QString destination = match.captured(1);
            if (destination == "(null") destination.clear();
            signals_.push_back({match.captured(2), destination});
        }
    }

    QProcess monitor_;
    QString pending_;
    std::vector<Signal> signals_;
    bool greeted_ = false;
};

}  // namespace tavi::test
