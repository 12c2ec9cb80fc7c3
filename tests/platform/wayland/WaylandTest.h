#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <memory>

#include "platform/wayland/WaylandConnection.h"
#include "support/DesktopTest.h"

namespace tavi::test {

// The event loop the Wayland code runs on, made once per process.
inline void ensureCoreApplication() {
    static int argc = 1;
    static char name[] = "tavi-wayland-tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// The agent's connection to the session's compositor, shared by the tests of this program.
inline std::shared_ptr<WaylandConnection> sessionConnection() {
    ensureCoreApplication();
    static std::shared_ptr<WaylandConnection> connection = WaylandConnection::connect();
    return connection;
}

// Another client of the compositor: the tests' data control client (see data_control_client.cpp),
// run while this process serves its selection on the event loop.
struct ClientResult {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

inline ClientResult runDataControlClient(const QStringList& arguments, int timeoutMs = 5000) {
    QProcess client;
    client.start(DATA_CONTROL_CLIENT, arguments);
    ClientResult result;
    result.finished = processEventsUntil([&] { return client.state() == QProcess::NotRunning; }, timeoutMs);
    if (!result.finished) {
        client.kill();
        client.waitForFinished();
        return result;
    }
    result.exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
    result.output = client.readAllStandardOutput();
    return result;
}

}  // namespace tavi::test
