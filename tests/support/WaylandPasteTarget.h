#pragma once

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <string>
#include <utility>
#include <vector>

#include "support/DesktopTest.h"

namespace tavi::test {

// The native Wayland window (tests/tools/wayland_paste_target) that logs the pastes, keys and
// pointer moves it receives.
class WaylandPasteTarget {
public:
    struct Paste {
        // Each type the clipboard offered, in order, with its body.
        std::vector<std::pair<std::string, std::string>> targets;

        // The body of that type; "-" when it was not offered.
        std::string body(const std::string& type) const {
            for (const auto& [offered, content] : targets)
                if (offered == type) return content;
            return "-";
        }
    };

    // With `readDelayMs`, the window reads the clipboard that long after each paste.
    bool start(int readDelayMs = 0) {
        QStringList options;
        if (readDelayMs > 0) options << "--read-delay" << QString::number(readDelayMs);
        return launch(options);
    }
    // Poses as the application of `appId` (a terminal, say), pasting on `pasteKeys` (PortableText).
    bool startPosingAs(const QString& appId, const QString& pasteKeys) { return launch({"--as", appId, pasteKeys}); }
    // A GTK 4 window instead (tests/tools/gtk_paste_target.py), which logs the text GTK reads on
    // Ctrl+V as a paste of the one type "text".
    bool startGtk() { return launch({}, "gtk_paste_target"); }
    ~WaylandPasteTarget() {
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
    }

    bool isRunning() const { return process_.state() == QProcess::Running; }
    QString state() const {
        QStringList all;
        for (const QString& line : lines()) all << line;
        return QString("running %1, log: %2").arg(isRunning()).arg(all.join(" | "));
    }

    std::vector<QString> lines() const {
        QFile file(log_);
        std::vector<QString> found;
        if (!file.open(QIODevice::ReadOnly)) return found;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) found.push_back(QString::fromUtf8(line));
        return found;
    }
    std::size_t count(const QString& prefix) const {
        std::size_t n = 0;
        for (const QString& line : lines()) n += line.startsWith(prefix);
        return n;
    }
    std::vector<Paste> pastes() const {
        std::vector<Paste> found;
        for (const QString& line : lines()) {
            const QStringList fields = line.split(' ');
            if (fields[0] != "paste" || fields.size() % 2 == 0) continue;
            Paste paste;
            for (qsizetype i = 1; i + 1 < fields.size(); i += 2)
                paste.targets.emplace_back(fields[i].toStdString(),
                                           QByteArray::fromPercentEncoding(fields[i + 1].toLatin1()).toStdString());
            found.push_back(std::move(paste));
        }
        return found;
    }
    // Whether the window is the active one, as its last activation line says.
    bool isActive() const {
        bool active = false;
        for (const QString& line : lines()) {
            if (line == "active") active = true;
            if (line == "deactivated") active = false;
        }
        return active;
    }
    bool waitForActive(std::size_t times) {
        return processEventsUntil([&] { return count("active") >= times; }, 10000);
    }

private:
    bool launch(const QStringList& options, const QString& program = "wayland_paste_target") {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "wayland");
        env.insert("GDK_BACKEND", "wayland");
        env.insert("GTK_A11Y", "none");  // the test session has no accessibility bus
        process_.setProcessEnvironment(env);
        process_.start(TAVI_BINARY_DIR "/tests/" + program, QStringList{log_} + options);
        return process_.waitForStarted(5000) && processEventsUntil([&] { return QFile::exists(log_); }, 5000);
    }

    QTemporaryDir folder_;
    QString log_ = folder_.filePath("target.log");
    QProcess process_;
};

}  // namespace tavi::test
