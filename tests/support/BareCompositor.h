#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <wayland-server.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace tavi::test {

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

}  // namespace tavi::test
