// Opens the dial with a shake, then floods the pointer as fast as XTest sends: up and down through
// the centre, REACH pixels each way, so the hovered position keeps changing between the discs
// above and below it; beyond 160 each stroke also crosses the dial's edge twice. Then Escape.
// Prints how fast the flood went and how soon after it the dial closed; fails when no dial shows
// or it is still open 2 s after the Escape.
// Usage: dial_flood MOVES [REACH]
#include <cstdio>
#include <cstdlib>

#include "XTestUser.h"

int main(int argc, char** argv) {
    using namespace soak;
    const long moves = argc > 1 ? std::atol(argv[1]) : 100000;
    const int reach = argc > 2 ? std::atoi(argv[2]) : 100;
    display = XOpenDisplay(nullptr);
    if (!display) return 1;
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const int cx = DisplayWidth(display, DefaultScreen(display)) / 2;
    const int cy = DisplayHeight(display, DefaultScreen(display)) / 2;

    shake(cx, cy);
    if (!waitFor(true, 3000ms)) {
        std::fprintf(stderr, "dial_flood: no dial after the shake\n");
        return 1;
    }
    std::this_thread::sleep_for(300ms);  // opened and settled
    const auto start = Clock::now();
    for (long i = 0; i < moves; ++i) {
        XTestFakeMotionEvent(display, -1, cx, cy - reach + static_cast<int>(i % (2 * reach)), CurrentTime);
        XFlush(display);
    }
    XSync(display, False);
    const auto flooded = Clock::now();
    tap(XK_Escape);
    const bool closed = waitFor(false, 2000ms);
    const double seconds = std::chrono::duration<double>(flooded - start).count();
    std::printf("flood over the open dial: %ld moves in %.2f s (%.0f/s); ", moves, seconds, moves / seconds);
    if (closed)
        std::printf("closed %.0f ms after the Escape\n",
                    std::chrono::duration<double, std::milli>(Clock::now() - flooded).count());
    else std::printf("still open 2 s after the Escape\n");
    XCloseDisplay(display);
    return closed ? 0 : 1;
}
