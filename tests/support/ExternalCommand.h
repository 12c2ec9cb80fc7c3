#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include "support/DesktopTest.h"

namespace tavi::test {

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
