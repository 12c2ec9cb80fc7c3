#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <wayland-server.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

namespace tavi::test {

// A Unix stream socket listening at `path`, or -1.
inline int listeningSocketAt(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 4) == 0) return fd;
    close(fd);
    return -1;
}

// Sends a client the first half of an event, then the end of the stream, as a compositor that
// drops a client in the middle of a write.
inline void hangUpMidMessage(int client) {
    const std::uint32_t header[] = {1, (20u << 16) | 0};  // wl_display.error, 12 bytes short
    if (write(client, header, sizeof header) == sizeof header) shutdown(client, SHUT_RDWR);
}

// A compositor with no globals, serving on its own thread until it is stopped; stopping it drops
// every client.
class BareCompositor {
public:
    explicit BareCompositor(const std::string& socketPath) : display_(wl_display_create()) {
        const int fd = listeningSocketAt(socketPath);
        listening_ = fd >= 0 && wl_display_add_socket_fd(display_, fd) == 0;
        thread_ = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(display_);
            while (running_ && !hangUp_) {
                wl_event_loop_dispatch(loop, 20);
                wl_display_flush_clients(display_);
            }
            servingStopped_ = true;
            if (hangUp_) hangUpAllMidMessage();
            while (running_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            wl_display_destroy_clients(display_);
        });
    }
    ~BareCompositor() {
        stop();
        wl_display_destroy(display_);
    }

    bool listening() const { return listening_; }
    // From now on nothing a client sends is read; after `delay`, each client gets the first half
    // of an event and then the end of the stream, as when a compositor drops a client mid-write.
    void hangUpMidMessageAfter(std::chrono::milliseconds delay) {
        hangUpDelay_ = delay;
        hangUp_ = true;
        while (!servingStopped_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }

private:
    void hangUpAllMidMessage() {
        std::this_thread::sleep_for(hangUpDelay_);
        wl_client* client;
        wl_client_for_each(client, wl_display_get_client_list(display_)) hangUpMidMessage(wl_client_get_fd(client));
    }

    wl_display* display_;
    bool listening_ = false;
    std::atomic<bool> running_{true};
    std::atomic<bool> hangUp_{false};
    std::atomic<bool> servingStopped_{false};
    std::chrono::milliseconds hangUpDelay_{0};
    std::thread thread_;
};

}  // namespace tavi::test
