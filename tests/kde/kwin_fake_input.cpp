// Drives KWin's pointer and keyboard for the KDE tests through org_kde_kwin_fake_input. KWin
// offers that global only to an executable whose installed desktop entry lists it under
// X-KDE-Wayland-Interfaces, so this program needs one (tests/kde/CMakeLists.txt makes it).
//
// Usage: kwin_fake_input [COMMAND]...
//
// Runs each argument as one command, or with none, one command per line of standard input.
// After each command has reached the compositor it prints "ok" (or "error: WHY"), so a caller
// can wait for it. Commands:
//   move X Y          the pointer to (X, Y) in the compositor's global coordinates
//   by DX DY          the pointer by (DX, DY)
//   click [BUTTON]    press and release a pointer button (evdev code; default BTN_LEFT)
//   key CODE...       press and release each key in turn (evdev codes: KEY_2 is 3, KEY_ESC 1)
//   press CODE, release CODE
//   flood N RATE X Y  N moves at RATE per second, down and up by one pixel from (X, Y)
//   strokes N LENGTH SPEED RATE X Y
//                     N horizontal strokes of LENGTH px, right then left, at SPEED px/s from
//                     (X, Y), as a mouse polled at RATE Hz reports them: whole pixels, a report
//                     only when the position changed
// Exits 3 when the compositor does not offer fake input to this program.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "fake-input-client-protocol.h"

namespace {

constexpr std::uint32_t pressed = 1, released = 0;

struct Globals {
    org_kde_kwin_fake_input* fakeInput = nullptr;
    std::uint32_t version = 0;
};

void announce(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0) return;
    // keyboard_key came with version 4, pointer_motion_absolute with 3, the destroy request with 5.
    globals->version = std::min({version, 5u, std::uint32_t(org_kde_kwin_fake_input_interface.version)});
    globals->fakeInput = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, globals->version));
}
void forget(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener registryListener{announce, forget};

class Driver {
public:
    Driver(wl_display* display, org_kde_kwin_fake_input* input, std::uint32_t version)
        : display_(display), input_(input), version_(version) {}

    // Empty when the command was carried out, else why not.
    std::string run(const std::string& line) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "move" || command == "by") {
            double x = 0, y = 0;
            if (!(words >> x >> y)) return "usage: " + command + " X Y";
            if (command == "by") {
                org_kde_kwin_fake_input_pointer_motion(input_, wl_fixed_from_double(x), wl_fixed_from_double(y));
            } else {
                if (version_ < 3) return "the compositor has no absolute pointer motion";
                org_kde_kwin_fake_input_pointer_motion_absolute(input_, wl_fixed_from_double(x),
                                                                wl_fixed_from_double(y));
            }
        } else if (command == "flood") {
            long moves = 0, rate = 0;
            double x = 0, y = 0;
            if (!(words >> moves >> rate >> x >> y) || rate <= 0) return "usage: flood N RATE X Y";
            if (version_ < 3) return "the compositor has no absolute pointer motion";
            flood(moves, rate, x, y);
        } else if (command == "strokes") {
            int strokes = 0;
            double length = 0, speed = 0, rate = 0, x = 0, y = 0;
            if (!(words >> strokes >> length >> speed >> rate >> x >> y) || strokes <= 0 || length <= 0 || speed <= 0 ||
                rate <= 0)
                return "usage: strokes N LENGTH SPEED RATE X Y";
            if (version_ < 3) return "the compositor has no absolute pointer motion";
            playStrokes(strokes, length, speed, rate, x, y);
        } else if (command == "click") {
            std::uint32_t button = BTN_LEFT;
            words >> button;
            org_kde_kwin_fake_input_button(input_, button, pressed);
            org_kde_kwin_fake_input_button(input_, button, released);
        } else if (command == "key" || command == "press" || command == "release") {
            if (version_ < 4) return "the compositor has no fake keyboard";
            std::uint32_t code = 0;
            bool any = false;
            while (words >> code) {
                any = true;
                if (command != "release") org_kde_kwin_fake_input_keyboard_key(input_, code, pressed);
                if (command != "press") org_kde_kwin_fake_input_keyboard_key(input_, code, released);
            }
            if (!any) return "usage: " + command + " CODE...";
        } else {
            return "unknown command '" + command + "'";
        }
        // Back from the round trip, the compositor has handled every request before it.
        if (wl_display_roundtrip(display_) < 0) return "the compositor has gone";
        return {};
    }

private:
    // Sent at the rate asked, each move on its own, whatever the compositor makes of them.
    void flood(long moves, long rate, double x, double y) {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        for (long i = 0; i < moves; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000 * i / rate));
            org_kde_kwin_fake_input_pointer_motion_absolute(input_, wl_fixed_from_double(x),
                                                            wl_fixed_from_double(y + i % 2));
            wl_display_flush(display_);
        }
    }

    void playStrokes(int strokes, double length, double speed, double rate, double x, double y) {
        using Clock = std::chrono::steady_clock;
        const double duration = strokes * length / speed;
        const auto start = Clock::now();
        long last = std::lround(x);
        for (long report = 1;; ++report) {
            const double t = std::min(duration, report / rate);
            const double travelled = t * speed;
            const int stroke = std::min(strokes - 1, static_cast<int>(travelled / length));
            const double within = travelled - stroke * length;
            const long at = std::lround(x + (stroke % 2 == 0 ? within : length - within));
            std::this_thread::sleep_until(start + std::chrono::duration<double>(t));
            if (at != last) {
                org_kde_kwin_fake_input_pointer_motion_absolute(input_, wl_fixed_from_int(at), wl_fixed_from_double(y));
                wl_display_flush(display_);
                last = at;
            }
            if (t >= duration) break;
        }
    }

    wl_display* display_;
    org_kde_kwin_fake_input* input_;
    std::uint32_t version_;
};

bool report(const std::string& failure) {
    std::cout << (failure.empty() ? "ok" : "error: " + failure) << std::endl;
    return failure.empty();
}

}  // namespace

int main(int argc, char** argv) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "kwin_fake_input: no Wayland compositor to connect to\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.fakeInput) {
        std::fprintf(stderr, "kwin_fake_input: the compositor does not offer %s to this program\n",
                     org_kde_kwin_fake_input_interface.name);
        return 3;
    }
    // KWin ignores a device's input until it has asked; KWin 5.27 grants it without a prompt.
    org_kde_kwin_fake_input_authenticate(globals.fakeInput, "Tavi tests", "drives the pointer and keys of a test");
    wl_display_roundtrip(display);

    Driver driver(display, globals.fakeInput, globals.version);
    bool allDone = true;
    if (argc > 1) {
        for (int i = 1; i < argc && allDone; ++i) allDone = report(driver.run(argv[i]));
    } else {
        for (std::string line; std::getline(std::cin, line);)
            if (!line.empty()) allDone = report(driver.run(line)) && allDone;
    }
    // Only from version 5 is destroy a request (before, the compositor would end the connection).
#ifdef ORG_KDE_KWIN_FAKE_INPUT_DESTROY_SINCE_VERSION
    if (globals.version >= ORG_KDE_KWIN_FAKE_INPUT_DESTROY_SINCE_VERSION)
        org_kde_kwin_fake_input_destroy(globals.fakeInput);
    else
#endif
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(globals.fakeInput));
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return allDone ? 0 : 1;
}
