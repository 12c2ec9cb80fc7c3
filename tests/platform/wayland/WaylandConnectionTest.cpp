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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// A compositor that drops the agent in the middle of a message (KWin does, when its buffer to the
// agent fills) ends the connection as well, whether the agent is idle or waits on a round trip.
TEST(WaylandConnection, ACompositorHangingUpMidMessageEndsTheConnection) {
    using namespace std::chrono_literals;
    test::ensureCoreApplication();
    for (const bool duringRoundTrip : {false, true}) {
        SCOPED_TRACE(duringRoundTrip ? "during a round trip" : "idle");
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
        compositor.hangUpMidMessageAfter(100ms);
        if (duringRoundTrip) {
            // A round trip that spins on the dead socket never comes back to fail the test.
            std::atomic<bool> returned{false};
            std::thread watchdog([&] {
                for (int waited = 0; waited < 100 && !returned; ++waited) std::this_thread::sleep_for(100ms);
                if (returned) return;
                std::fputs("the round trip on the dropped connection never returned\n", stderr);
                std::_Exit(1);
            });
            EXPECT_FALSE(connection->roundtrip());
            returned = true;
            watchdog.join();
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
