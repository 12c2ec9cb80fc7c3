#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/wayland/WaylandConnection.h"
#include "support/BareCompositor.h"
#include "support/DesktopTest.h"
#include "support/ExternalCommand.h"

namespace tavi::test {

// The agent's connection to the session's compositor, shared by the tests of this program.
inline std::shared_ptr<WaylandConnection> sessionConnection() {
    ensureCoreApplication();
    static std::shared_ptr<WaylandConnection> connection = WaylandConnection::connect();
    return connection;
}

// Another client of the compositor: the tests' data control client (see data_control_client.cpp),
// run while this process serves its selection on the event loop.
inline CommandResult runDataControlClient(const QStringList& arguments, int timeoutMs = 5000) {
    return runCommand(DATA_CONTROL_CLIENT, arguments, timeoutMs);
}

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnvironment() { old_.empty() ? unsetenv(name_) : setenv(name_, old_.c_str(), 1); }

private:
    const char* name_;
    std::string old_;
};

// The agent's connection to a compositor of the test's own, listening at `socketPath`; null when
// it cannot be used.
inline std::unique_ptr<WaylandConnection> connectionTo(const std::string& socketPath) {
    ScopedEnvironment environment("WAYLAND_DISPLAY", socketPath.c_str());
    return WaylandConnection::connect();
}

}  // namespace tavi::test
