// Moves the pointer N times through XTest at about R moves per second, up and down in one-pixel
// steps. Only vertical: on a loaded machine the recorded motion can skip positions, so even
// one-pixel steps back and forth would arrive as strokes now and then and make shakes.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 10000;
    const double rate = argc > 2 ? std::atof(argv[2]) : 1000;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        const int y = 300 + static_cast<int>(i % 200);
        XTestFakeMotionEvent(display, -1, 400, y, CurrentTime);
        XFlush(display);
        if (rate > 0) std::this_thread::sleep_until(start + std::chrono::duration<double>((i + 1) / rate));
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
