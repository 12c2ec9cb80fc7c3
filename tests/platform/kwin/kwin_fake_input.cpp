// Moves KWin's pointer for the tests and benchmarks, through org_kde_kwin_fake_input. KWin offers
// that interface only to an executable named by an installed desktop entry carrying
// X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input (kwin-session writes one for this program).
//
// Reads commands from standard input, one a line, and answers each with "ok" once KWin has it:
//   move X Y          the pointer to (X, Y) in KWin's logical pixels
//   click             the left button pressed and released
//   flood N RATE X Y  N moves at RATE per second, up and down by one pixel from (X, Y)
// Exits with 2 when KWin does not offer the interface.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "fake-input-client-protocol.h"

namespace {

org_kde_kwin_fake_input* fakeInput = nullptr;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 3)
        fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 3));
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener{global, globalRemove};

void moveTo(double x, double y) {
    org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput, wl_fixed_from_double(x), wl_fixed_from_double(y));
}

void flood(wl_display* display, long moves, long rate, double x, double y) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (long i = 0; i < moves; ++i) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000 * i / rate));
        moveTo(x, y + (i % 2));
        wl_display_flush(display);
    }
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "kwin_fake_input: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!fakeInput) {
        std::fprintf(stderr, "kwin_fake_input: KWin does not offer org_kde_kwin_fake_input to this program\n");
        return 2;
    }
    org_kde_kwin_fake_input_authenticate(fakeInput, "Tavi tests", "moves the pointer for the tests");
    wl_display_roundtrip(display);

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "move") {
            double x = 0, y = 0;
            words >> x >> y;
            moveTo(x, y);
        } else if (command == "click") {
            org_kde_kwin_fake_input_button(fakeInput, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
            org_kde_kwin_fake_input_button(fakeInput, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (command == "flood") {
            long moves = 0, rate = 1;
            double x = 0, y = 0;
            words >> moves >> rate >> x >> y;
            flood(display, moves, rate > 0 ? rate : 1, x, y);
        } else {
            continue;
        }
        if (wl_display_roundtrip(display) < 0) return 1;
        std::cout << "ok" << std::endl;
    }
    wl_display_disconnect(display);
    return 0;
}
