// Another Wayland client for the pasteboard tests: it reads and sets the seat's selections
// through data control, as a clipboard manager does, so it needs no window and no focus.
//
// Usage: data_control_client [--primary] COMMAND [ARG]
//   types        prints the offered types, one a line
//   read TYPE    prints that type's body as received
//   copy TEXT    takes the selection with TEXT as text, prints "copied" once the compositor has
//                it, serves it until another client takes over, then exits
//   hold TYPE    asks for that type's body, prints "holding", and never reads it (until killed, or the
//                compositor goes)
//   close TYPE   asks for that type's body and closes the pipe at once, unread
// Exits 3 when there is no selection or it lacks the type, 1 on any other failure.
#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace {

struct State {
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwlr_data_control_manager_v1* manager = nullptr;
    std::map<zwlr_data_control_offer_v1*, std::vector<std::string>> types;
    zwlr_data_control_offer_v1* clipboard = nullptr;
    zwlr_data_control_offer_v1* primary = nullptr;
    std::string text;
    bool cancelled = false;

    // Let go of everything, so a sanitizer build sees no leak.
    void destroy(zwlr_data_control_device_v1* device) {
        for (const auto& [offer, offered] : types) zwlr_data_control_offer_v1_destroy(offer);
        if (device) zwlr_data_control_device_v1_destroy(device);
        if (manager) zwlr_data_control_manager_v1_destroy(manager);
        if (seat) wl_seat_destroy(seat);
        wl_registry_destroy(registry);
    }
};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* state = static_cast<State*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !state->seat) {
        state->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
        state->manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 2));
    }
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

void onOfferType(void* data, zwlr_data_control_offer_v1* offer, const char* type) {
    static_cast<State*>(data)->types[offer].push_back(type);
}
const zwlr_data_control_offer_v1_listener offerListener = {onOfferType};

void onDataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    zwlr_data_control_offer_v1_add_listener(offer, &offerListener, data);
}
void onSelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    static_cast<State*>(data)->clipboard = offer;
}
void onPrimary(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    static_cast<State*>(data)->primary = offer;
}
void onFinished(void*, zwlr_data_control_device_v1*) {}
const zwlr_data_control_device_v1_listener deviceListener = {onDataOffer, onSelection, onFinished, onPrimary};

void onSend(void* data, zwlr_data_control_source_v1*, const char*, int fd) {
    const std::string& text = static_cast<State*>(data)->text;
    if (write(fd, text.data(), text.size()) < 0) std::perror("write");
    close(fd);
}
void onCancelled(void* data, zwlr_data_control_source_v1*) { static_cast<State*>(data)->cancelled = true; }
const zwlr_data_control_source_v1_listener sourceListener = {onSend, onCancelled};

int copy(wl_display* display, State& state, zwlr_data_control_device_v1* device, bool primary) {
    auto* source = zwlr_data_control_manager_v1_create_data_source(state.manager);
    zwlr_data_control_source_v1_offer(source, "text/plain;charset=utf-8");
    zwlr_data_control_source_v1_offer(source, "text/plain");
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, &state);
    if (primary) {
        zwlr_data_control_device_v1_set_primary_selection(device, source);
    } else {
        zwlr_data_control_device_v1_set_selection(device, source);
    }
    int status = 1;
    if (wl_display_roundtrip(display) >= 0) {
        std::printf("copied\n");
        std::fflush(stdout);
        while (!state.cancelled && wl_display_dispatch(display) >= 0) {
        }
        status = state.cancelled ? 0 : 1;
    }
    zwlr_data_control_source_v1_destroy(source);
    return status;
}

int run(wl_display* display, State& state, zwlr_data_control_device_v1* device, bool primary,
        const std::string& command, const char* argument) {
    if (command == "copy") {
        state.text = argument;
        return copy(display, state, device, primary);
    }
    zwlr_data_control_offer_v1* offer = primary ? state.primary : state.clipboard;
    if (!offer) return 3;
    const auto& types = state.types[offer];
    if (command == "types") {
        for (const auto& type : types) std::printf("%s\n", type.c_str());
        return 0;
    }
    bool offered = false;
    for (const auto& type : types) offered = offered || type == argument;
    if (!offered) return 3;

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return 1;
    zwlr_data_control_offer_v1_receive(offer, argument, pipeEnds[1]);
    close(pipeEnds[1]);
    if (wl_display_flush(display) < 0) return 1;
    if (command == "hold") {
        std::printf("holding\n");
        std::fflush(stdout);
        while (wl_display_dispatch(display) >= 0) {
        }
        return 1;
    }
    if (command == "close") {
        close(pipeEnds[0]);
        return wl_display_roundtrip(display) < 0 ? 1 : 0;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) std::fwrite(buffer, 1, static_cast<size_t>(n), stdout);
    close(pipeEnds[0]);
    return n < 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool primary = argc > 1 && std::strcmp(argv[1], "--primary") == 0;
    if (primary) ++first;
    if (argc <= first) return 2;

    wl_display* display = wl_display_connect(nullptr);
    if (!display) return 1;
    State state;
    state.registry = wl_display_get_registry(display);
    wl_registry_add_listener(state.registry, &registryListener, &state);
    zwlr_data_control_device_v1* device = nullptr;
    int status = 1;
    if (wl_display_roundtrip(display) >= 0 && state.seat && state.manager) {
        device = zwlr_data_control_manager_v1_get_data_device(state.manager, state.seat);
        zwlr_data_control_device_v1_add_listener(device, &deviceListener, &state);
        if (wl_display_roundtrip(display) >= 0)
            status = run(display, state, device, primary, argv[first], argc > first + 1 ? argv[first + 1] : "");
    }
    state.destroy(device);
    wl_display_disconnect(display);
    return status;
}
