#pragma once

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "support/ExternalCommand.h"

namespace tavi::test {

// The paste_target window (tests/tools) running as another client, with its log.
class PasteTarget {
public:
    struct Paste {
        double keyTime = 0;   // monotonic seconds when Ctrl+V arrived
        double dataTime = 0;  // and when the clipboard had answered
        std::vector<std::string> urls;
    };

    // Starts the window and waits until it is the active one; `started()` tells whether it is.
    PasteTarget() {
        log_ = dir_.filePath("paste.log");
        process_.start(TAVI_BINARY_DIR "/tests/paste_target", {log_});
        windowId_ = waitForLine("window ");
        if (windowId_.isEmpty()) return;
        runCommand("xdotool", {"windowactivate", "--sync", windowId_});
        active_ = processEventsUntil([&] { return lines().contains("active"); }, 5000);
    }
    ~PasteTarget() { close(); }
    PasteTarget(const PasteTarget&) = delete;
    PasteTarget& operator=(const PasteTarget&) = delete;

    bool started() const { return active_; }
    QString windowId() const { return windowId_; }

    // Ends the program, and so its window, as a user closing it would.
    void close() {
        process_.kill();
        process_.waitForFinished();
    }

    QStringList lines() const {
        QFile file(log_);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    std::vector<Paste> pastes() const {
        std::vector<Paste> out;
        for (const QString& line : lines()) {
            QStringList words = line.split(' ');
            if (words.size() < 3 || words[0] != "paste") continue;
            Paste paste{words[1].toDouble(), words[2].toDouble(), {}};
            for (int i = 3; i < words.size(); ++i) paste.urls.push_back(words[i].toStdString());
            out.push_back(paste);
        }
        return out;
    }

    // Keys the window saw other than Ctrl+V.
    QStringList otherKeys() const { return lines().filter(QRegularExpression("^key ")); }

private:
    QString waitForLine(const QString& prefix) {
        QString found;
        processEventsUntil(
            [&] {
                for (const QString& line : lines()) {
                    if (line.startsWith(prefix)) found = line.mid(prefix.size());
                }
                return !found.isEmpty();
            },
            10000);
        return found;
    }

    QTemporaryDir dir_;
    QString log_;
    QProcess process_;
    QString windowId_;
    bool active_ = false;
};

}  // namespace tavi::test
