// The helper of bench/wlroots-cost.sh, which runs inside tests/wlroots/wlroots-session.
//   wlroots_pointer floor            a bare client holding the agent's cursor sessions (one per
//                                    output, for the seat's pointer): it reads every event and
//                                    does nothing else; prints "ready" once they are made and,
//                                    at SIGTERM, the number of positions it received
//   wlroots_pointer flood N RATE X Y N moves at RATE per second through XTest on
//                                    TAVI_OUTER_DISPLAY, down and up by one pixel from (X, Y):
//                                    no horizontal reversal, so never a shake
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ext-image-capture-source-v1-client-protocol.h"
#include "ext-image-copy-capture-v1-client-protocol.h"

namespace {

// Set by the SIGTERM handler and read by the loop in floor(); volatile sig_atomic_t is the type a
// signal handler may portably store to.
volatile std::sig_atomic_t stopping = 0;

// Every listener in floor() gets a pointer to the one Client there. The callbacks run during
// dispatch on the same thread, so the fields need no lock.
struct Client {
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    ext_output_image_capture_source_manager_v1* sources = nullptr;
    ext_image_copy_capture_manager_v1* capture = nullptr;
    std::vector<wl_output*> outputs;
    long positions = 0;
};

// Keeps the first seat but collects all outputs. A global that is not announced leaves its pointer
// null, which floor() tests before using it.
void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* client = static_cast<Client*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !client->seat)
        client->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 5));
    else if (std::strcmp(interface, wl_output_interface.name) == 0)
        client->outputs.push_back(static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1)));
    else if (std::strcmp(interface, ext_output_image_capture_source_manager_v1_interface.name) == 0)
        client->sources = static_cast<ext_output_image_capture_source_manager_v1*>(
            wl_registry_bind(registry, name, &ext_output_image_capture_source_manager_v1_interface, 1));
    else if (std::strcmp(interface, ext_image_copy_capture_manager_v1_interface.name) == 0)
        client->capture = static_cast<ext_image_copy_capture_manager_v1*>(
            wl_registry_bind(registry, name, &ext_image_copy_capture_manager_v1_interface, 1));
}

// Returns 0 after SIGTERM, 1 when the connection, poll or a read fails, and 3 when the seat, its
// pointer or a capture protocol is missing.
int floor() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return 1;
    Client client;
    static const wl_registry_listener registryListener = {.global = onGlobal,
                                                          .global_remove = [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, &client);
    // Waits until the announced globals have gone through onGlobal; before that the fields tested
    // below would still be null.
    wl_display_roundtrip(display);
    if (!client.seat || !client.sources || !client.capture) {
        std::fprintf(stderr, "wlroots_pointer: the compositor has no cursor sessions\n");
        return 3;
    }
    static const wl_seat_listener seatListener = {
        .capabilities =
            [](void* data, wl_seat* seat, std::uint32_t capabilities) {
                auto* c = static_cast<Client*>(data);
                // Capabilities can be announced again, so the pointer is requested only once.
                if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !c->pointer) c->pointer = wl_seat_get_pointer(seat);
            },
        .name = [](void*, wl_seat*, const char*) {},
    };
    wl_seat_add_listener(client.seat, &seatListener, &client);
    // Delivers the seat's capabilities and so creates the pointer, which each cursor session takes
    // as an argument.
    wl_display_roundtrip(display);
    if (!client.pointer) return 3;
    static const ext_image_copy_capture_cursor_session_v1_listener cursorListener = {
        .enter = [](void*, ext_image_copy_capture_cursor_session_v1*) {},
        .leave = [](void*, ext_image_copy_capture_cursor_session_v1*) {},
        .position = [](void* data, ext_image_copy_capture_cursor_session_v1*, std::int32_t,
                       std::int32_t) { ++static_cast<Client*>(data)->positions; },
        .hotspot = [](void*, ext_image_copy_capture_cursor_session_v1*, std::int32_t, std::int32_t) {},
    };
    // A source covers a single output, so each output gets its own session; all of them add to the
    // same count.
    for (wl_output* output : client.outputs) {
        auto* source = ext_output_image_capture_source_manager_v1_create_source(client.sources, output);
        auto* session =
            ext_image_copy_capture_manager_v1_create_pointer_cursor_session(client.capture, source, client.pointer);
        ext_image_copy_capture_cursor_session_v1_add_listener(session, &cursorListener, &client);
    }
    // The compositor has handled the session requests once this returns, so moves made after
    // "ready" find the sessions in place.
    wl_display_roundtrip(display);
    std::signal(SIGTERM, [](int) { stopping = 1; });
    std::printf("ready\n");
    // Piped stdout is block-buffered, so without the flush a waiting script would not see "ready"
    // until exit.
    std::fflush(stdout);
    pollfd descriptor{wl_display_get_fd(display), POLLIN, 0};
    // Preparing a read fails while events are still queued. Dispatching them first keeps poll from
    // sleeping on events already taken off the socket.
    while (!stopping) {
        while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
        wl_display_flush(display);
        if (poll(&descriptor, 1, -1) < 0) {
            // A prepared read must end in a read or a cancel. SIGTERM interrupts poll with EINTR,
            // and continue then returns to the loop condition, which ends the loop.
            wl_display_cancel_read(display);
            if (errno == EINTR) continue;
            return 1;
        }
        // Reading only queues the events; the dispatch after it runs the callbacks that count.
        if (wl_display_read_events(display) < 0) return 1;
        wl_display_dispatch_pending(display);
    }
    std::printf("%ld\n", client.positions);
    return 0;
}

int flood(long moves, long rate, int x, int y) {
    Display* display = XOpenDisplay(std::getenv("TAVI_OUTER_DISPLAY"));
    if (!display) return 1;
    // Whole nanoseconds between moves: a rate of 1000 gives 1,000,000 ns, or 1 ms.
    const auto step = std::chrono::nanoseconds(1'000'000'000 / rate);
    auto next = std::chrono::steady_clock::now();
    for (long i = 0; i < moves; ++i) {
        // With y = 300 the pointer goes to 300, 301, 300 and so on, so from the second move on
        // each one changes the position.
        XTestFakeMotionEvent(display, 0, x, y + int(i % 2), 0);
        XFlush(display);
        // The deadline advances from the previous deadline, not from the current time, so a late
        // wakeup is caught up and the average rate holds.
        next += step;
        std::this_thread::sleep_until(next);
    }
    // Waits until the server has processed the queued moves before the connection closes.
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "floor") return floor();
    // Six arguments are the program name, the mode and the four numbers; any other count falls
    // through to the usage text.
    if (mode == "flood" && argc == 6)
        return flood(std::atol(argv[2]), std::atol(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    std::fprintf(stderr, "usage: wlroots_pointer floor | flood N RATE X Y\n");
    return 2;
}
