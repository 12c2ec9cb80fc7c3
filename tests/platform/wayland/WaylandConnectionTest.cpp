// The agent's Wayland connection against a compositor that goes away: a libwayland server of the
// test's own on a private socket, so the session's compositor stays up for the other tests.
#include <sys/socket.h>
#include <sys/un.h>
#include <wayland-client.h>
#include <wayland-server.h>

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tests/platform/wayland/WaylandTest.h"

namespace tavi {
namespace {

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

TEST(WaylandConnection, NoneWithoutACompositor) {
    test::ensureCoreApplication();
    QTemporaryDir folder;
    const std::string nowhere = folder.filePath("no-compositor-here").toStdString();
    for (const char* display : {static_cast<const char*>(nullptr), "", nowhere.c_str()}) {
        ScopedEnvironment environment("WAYLAND_DISPLAY", display);
        EXPECT_FALSE(WaylandConnection::connect()) << (display ? display : "(unset)");
    }
}

// As when the X server goes: the event loop ends with an error, promptly, through its own exit.
TEST(WaylandConnection, TheEventLoopEndsWhenTheCompositorGoes) {
    test::ensureCoreApplication();
    QTemporaryDir folder;
    const std::string socketPath = folder.filePath("wayland-bare").toStdString();
    BareCompositor compositor(socketPath);
    ASSERT_TRUE(compositor.listening());
    std::unique_ptr<WaylandConnection> connection;
    {
        ScopedEnvironment environment("WAYLAND_DISPLAY", socketPath.c_str());
        connection = WaylandConnection::connect();
    }
    ASSERT_TRUE(connection);
    EXPECT_TRUE(connection->roundtrip());
    EXPECT_FALSE(connection->has("wl_seat"));
    EXPECT_FALSE(connection->seat());

    QElapsedTimer clock;
    QTimer::singleShot(100, [&] {
        clock.start();
        compositor.stop();
    });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    const int code = QCoreApplication::exec();
    EXPECT_EQ(code, 1) << "99: the loop went on without its compositor";
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(connection->isLost());
    EXPECT_FALSE(connection->roundtrip());
}

// The session's compositor: its globals are there to bind, at most at the version asked for.
TEST(WaylandConnection, BindsTheSessionsGlobalsAtTheVersionAskedFor) {
    const auto connection = test::sessionConnection();
    ASSERT_TRUE(connection);
    ASSERT_TRUE(connection->has("wl_seat"));
    EXPECT_FALSE(connection->has("no_such_interface_v1"));
    wl_seat* seat = connection->seat();
    ASSERT_TRUE(seat);
    EXPECT_EQ(connection->seat(), seat) << "the seat is bound once";
    EXPECT_LE(wl_seat_get_version(seat), WaylandConnection::seatVersion);
    wl_compositor* compositor = connection->bind<wl_compositor>(wl_compositor_interface, 1);
    ASSERT_TRUE(compositor);
    EXPECT_EQ(wl_compositor_get_version(compositor), 1u);
    wl_compositor_destroy(compositor);
    EXPECT_TRUE(connection->roundtrip());
}

}  // namespace
}  // namespace tavi
