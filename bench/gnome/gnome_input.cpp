// Input for the GNOME benchmarks, through mutter's RemoteDesktop service.
//
// Usage: gnome_input flood MOVES RATE     MOVES relative pointer moves at RATE per second
//        gnome_input shake-to-dial RUNS   shakes RUNS times; prints the median milliseconds from
//                                         the completing move to the dial's MapNotify on XWayland
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gnome/RemoteDesktop.h"

// After Qt: Xlib's macros (Bool, Status) would break Qt's headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;

void flood(tavi::test::RemoteDesktop& input, int moves, int rate) {
    // The same height for every flood, whatever the last left: the bottom edge, then up by half
    // the screen. Only vertical, as the flood: a move left after one right would be a stroke.
    input.movePointer(0, 10000);
    input.movePointer(0, -400);
    const auto start = Clock::now();
    for (int i = 0; i < moves; ++i) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000LL * i / rate));
        input.movePointer(0, i % 2 ? 1 : -1);  // up and down: no stroke of a shake
    }
}

// Waits for a map (or unmap) of a 320 x 320 override-redirect window; its time or nothing.
std::optional<Clock::time_point> waitFor(Display* display, int type, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != type) continue;
            const Window window = type == MapNotify ? event.xmap.window : event.xunmap.window;
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, window, &attributes) && attributes.width == 320 &&
                attributes.height == 320 && attributes.override_redirect)
                return Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return std::nullopt;
}

int shakeToDial(tavi::test::RemoteDesktop& input, int runs) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // windows that went meanwhile
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    std::vector<double> latencies;
    for (int run = 0; run < runs; ++run) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));  // past the shake cooldown
        // A stroke that sets the direction, a pause that lets its reversal age out, then two
        // reversals: the shake of the first launch's sensitivity, completed by the last move.
        // Runs alternate sides so the pointer stays where it was.
        const double side = run % 2 ? 1 : -1;
        input.movePointer(30 * side, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        input.movePointer(-30 * side, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        input.movePointer(30 * side, 0);
        const Clock::time_point last = Clock::now();
        auto mapped = waitFor(display, MapNotify, 3000);
        if (!mapped) continue;
        latencies.push_back(std::chrono::duration<double, std::milli>(*mapped - last).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the dial's keys are taken
        input.pressKey(XK_Escape);
        waitFor(display, UnmapNotify, 3000);
    }
    XCloseDisplay(display);
    if (latencies.empty()) return 1;
    std::sort(latencies.begin(), latencies.end());
    std::printf("%.2f %zu\n", latencies[latencies.size() / 2], latencies.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tavi::test::RemoteDesktop input;
    if (!input.isStarted() || argc < 3) return 2;
    if (!std::strcmp(argv[1], "flood") && argc == 4) {
        flood(input, std::stoi(argv[2]), std::stoi(argv[3]));
        return 0;
    }
    if (!std::strcmp(argv[1], "shake-to-dial")) return shakeToDial(input, std::stoi(argv[2]));
    return 2;
}
