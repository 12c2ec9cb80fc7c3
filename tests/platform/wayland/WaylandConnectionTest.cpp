// The agent's Wayland connection against a compositor that goes away: a libwayland server of the
// test's own on a private socket, so the session's compositor stays up for the other tests.
#include <sys/socket.h>
#include <unistd.h>
#include <wayland-client.h>

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/platform/wayland/WaylandTest.h"

namespace tavi {
namespace {

using test::BareCompositor;
using test::ScopedEnvironment;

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
    const auto connection = test::connectionTo(socketPath);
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

// A compositor that accepts one client and answers its first requests with half an event, then
// the end of the stream.
class HalfAnswer {
public:
    explicit HalfAnswer(const std::string& socketPath) : listener_(test::listeningSocketAt(socketPath)) {
        thread_ = std::thread([this] {
            client_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client_ >= 0) test::hangUpMidMessage(client_);
        });
    }
    ~HalfAnswer() {
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        if (client_ >= 0) close(client_);
        if (listener_ >= 0) close(listener_);
    }
    bool listening() const { return listener_ >= 0; }

private:
    int listener_;
    int client_ = -1;
    std::thread thread_;
};

// Runs `wait` on this thread; a wait that spins on a dead socket never comes back to fail the
// test, so the program ends after 10 s.
template <class Wait> auto returningInTime(Wait wait) {
    using namespace std::chrono_literals;
    std::atomic<bool> returned{false};
    std::thread watchdog([&] {
        for (int waited = 0; waited < 100 && !returned; ++waited) std::this_thread::sleep_for(100ms);
        if (returned) return;
        std::fputs("a wait on the dropped connection never returned\n", stderr);
        std::_Exit(1);
    });
    auto result = wait();
    returned = true;
    watchdog.join();
    return result;
}

// A compositor that drops the agent in the middle of a message (KWin does, when its buffer to the
// agent fills) ends the connection as well: while the agent connects, while it is idle, and while
// it waits on a round trip.
TEST(WaylandConnection, ACompositorHangingUpMidMessageEndsTheConnection) {
    using namespace std::chrono_literals;
    test::ensureCoreApplication();
    {
        SCOPED_TRACE("while connecting");
        QTemporaryDir folder;
        const std::string socketPath = folder.filePath("wayland-half").toStdString();
        HalfAnswer compositor(socketPath);
        ASSERT_TRUE(compositor.listening());
        EXPECT_FALSE(returningInTime([&] { return test::connectionTo(socketPath); }))
            << "a compositor that hangs up is not one to use";
    }
    for (const bool inRoundTrip : {false, true}) {
        SCOPED_TRACE(inRoundTrip ? "in a round trip" : "idle");
        QTemporaryDir folder;
        const std::string socketPath = folder.filePath("wayland-bare").toStdString();
        BareCompositor compositor(socketPath);
        ASSERT_TRUE(compositor.listening());
        const auto connection = test::connectionTo(socketPath);
        ASSERT_TRUE(connection);
        compositor.hangUpMidMessageAfter(100ms);
        if (inRoundTrip) {
            EXPECT_FALSE(returningInTime([&] { return connection->roundtrip(); }));
        }
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        giveUp.start(5000);
        EXPECT_EQ(QCoreApplication::exec(), 1) << "99: the loop went on without its compositor";
        EXPECT_TRUE(connection->isLost());
    }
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
