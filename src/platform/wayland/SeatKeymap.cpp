/*
 * Follows one seat to keep the latest keymap and layout group. The seat's capabilities create or
 * release a keyboard, whose events then fill keymap_ and layout_ for the getters to return. Both
 * are set inside listener callbacks, so they change only while the connection's events are
 * dispatched.
 */
#include "platform/wayland/SeatKeymap.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/XkbKeyTranslation.h"

namespace tavi {
namespace {

SeatKeymap& of(void* data) { return *static_cast<SeatKeymap*>(data); }

}  // namespace

struct SeatKeymapListeners {
    static const wl_seat_listener seat;
    static const wl_keyboard_listener keyboard;
};

// libwayland aborts on an event whose handler is null, so events of no interest get empty
// handlers, here and in the keyboard's table.
const wl_seat_listener SeatKeymapListeners::seat = {
    .capabilities = [](void* data, wl_seat*,
                       std::uint32_t capabilities) { of(data).capabilitiesChanged(capabilities); },
    .name = [](void*, wl_seat*, const char*) {},
};

const wl_keyboard_listener SeatKeymapListeners::keyboard = {
    .keymap = [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                 std::uint32_t size) { of(data).takeKeymap(format, fd, size); },
    .enter = [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    .leave = [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
    .key = [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    .modifiers = [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t group) { of(data).layout_ = group; },
    .repeat_info = [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

SeatKeymap::SeatKeymap(WaylandConnection& connection)
    : seat_(connection.bind<wl_seat>(wl_seat_interface, WaylandConnection::seatVersion)),
      xkb_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {
    // The callbacks get `this` as their data, so the object must stay at one address while the
    // proxies live.
    if (seat_) wl_seat_add_listener(seat_, &SeatKeymapListeners::seat, this);
}

SeatKeymap::~SeatKeymap() {
    if (keyboard_) wl_keyboard_release(keyboard_);
    if (seat_) wl_seat_destroy(seat_);
    // Both unref calls accept null, as when no keymap ever came.
    xkb_keymap_unref(keymap_);
    xkb_context_unref(xkb_);
}

void SeatKeymap::capabilitiesChanged(std::uint32_t capabilities) {
    // Each event carries the full set of capabilities, so it is compared with what is held: a
    // repeated one neither makes a second keyboard nor releases one twice.
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (keyboard && !keyboard_) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &SeatKeymapListeners::keyboard, this);
    } else if (!keyboard && keyboard_) {
        wl_keyboard_release(keyboard_);
        keyboard_ = nullptr;
    }
}

// A keymap that cannot be read leaves the last one in use.
void SeatKeymap::takeKeymap(std::uint32_t format, int fd, std::uint32_t size) {
    xkb_keymap* keymap = keymapFromCompositor(xkb_, format, fd, size);
    if (!keymap) return;
    // The old keymap goes only once its successor is ready. A pointer got earlier from keymap()
    // may dangle from here on unless its holder took a reference.
    xkb_keymap_unref(keymap_);
    keymap_ = keymap;
}

}  // namespace tavi
