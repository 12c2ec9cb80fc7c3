#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <wayland-server.h>

#include <QCoreApplication>
#include <QStringList>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "platform/wayland/WaylandConnection.h"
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

// A compositor with no globals, serving on its own thread until it is stopped; stopping it drops
// every client.
class BareCompositor {
public:
    explicit BareCompositor(const std::string& socketPath) : display_(wl_display_create()) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        listening_ = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 4) == 0 &&
                     wl_display_add_socket_fd(display_, fd) == 0;
        thread_ = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(display_);
            while (running_) {
                wl_event_loop_dispatch(loop, 20);
                wl_display_flush_clients(display_);
            }
            wl_display_destroy_clients(display_);
        });
    }
    ~BareCompositor() {
        stop();
        wl_display_destroy(display_);
    }

    bool listening() const { return listening_; }
    void stop() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }

private:
    wl_display* display_;
    bool listening_ = false;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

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

}  // namespace tavi::test
