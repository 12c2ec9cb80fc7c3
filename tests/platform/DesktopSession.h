#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <functional>

#include "platform/qt/QtPlatform.h"

namespace tavi::test {

// The desktop platform, made once per process on the test session's display and installed.
// Never destroyed: tearing Qt down from a static destructor, after main, is not safe.
inline QtPlatform& desktopPlatform() {
    static int argc = 1;
    static char name[] = "tavi-tests";
    static char* argv[] = {name, nullptr};
    static QtPlatform& platform = *new QtPlatform(argc, argv);
    installPlatform(&platform);
    return platform;
}

// Runs the event loop until `done` holds or `timeoutMs` passes; returns whether it held.
inline bool processEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(500);
    }
    return true;
}

struct CommandResult {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

// Runs a command to its end while this process goes on serving its clipboard and timers.
inline CommandResult runCommand(const QString& program, const QStringList& arguments, int timeoutMs = 5000) {
    QProcess process;
    process.start(program, arguments);
    CommandResult result;
    result.finished = processEventsUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitCode();
    result.output = process.readAllStandardOutput();
    return result;
}

// The CLIPBOARD selection's content for one target, as another client reads it.
inline QByteArray readClipboard(const QString& target) {
    return runCommand("xclip", {"-selection", "clipboard", "-o", "-t", target}).output;
}

}  // namespace tavi::test
