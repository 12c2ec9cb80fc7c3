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

// Runs a command to its end while this process goes on serving its clipboard and timers. A
// command that crashed has exit code -1, never the code of its last normal exit.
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
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    return result;
}

// The CLIPBOARD selection's content for one target, as another client reads it.
inline QByteArray readClipboard(const QString& target) {
    return runCommand("xclip", {"-selection", "clipboard", "-o", "-t", target}).output;
}

// Quick strokes ending at (x, y) with four reversals, enough for every sensitivity; the sensitive
// one (an absent setting) fires at the second, with the pointer at (x, y). The pointer first
// comes to rest left of it moving right. False when xdotool failed.
inline bool shakeAt(int x, int y) {
    const QString row = QString::number(y), left = QString::number(x - 40), at = QString::number(x);
    const bool rested =
        runCommand("xdotool", {"mousemove", QString::number(x - 80), row, "sleep", "0.05", "mousemove", left, row})
            .exitCode == 0;
    processEventsFor(700);
    return rested &&
           runCommand("xdotool", {"mousemove", at, row, "sleep", "0.03", "mousemove", left, row, "sleep", "0.03",
                                  "mousemove", at, row, "sleep", "0.03", "mousemove", left, row, "sleep", "0.03",
                                  "mousemove", at, row})
                   .exitCode == 0;
}

}  // namespace tavi::test
