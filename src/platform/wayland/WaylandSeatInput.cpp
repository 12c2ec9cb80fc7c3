/*
 * Turns one seat's keyboard and pointer events into calls on the WaylandInputTarget attached to
 * the surface they concern. Capability events create and release the two devices, and enter events
 * record which surface has each focus. Key, motion and button events name no surface, so they go
 * through that recorded focus and targetOf(), and are dropped when it has no target. Keys also
 * need the xkb state, which exists only once a keymap has arrived.
 */
#include "platform/wayland/WaylandSeatInput.h"

#include <linux/input-event-codes.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/XkbKeyTranslation.h"

namespace tavi {

namespace {

WaylandSeatInput& of(void* data) { return *static_cast<WaylandSeatInput*>(data); }

// Wayland's fixed-point numbers have 8 fraction bits: 640 becomes 2.5.
QPointF pointOf(wl_fixed_t x, wl_fixed_t y) { return {wl_fixed_to_double(x), wl_fixed_to_double(y)}; }

int cursorSize() {
    const char* size = std::getenv("XCURSOR_SIZE");
    // atoi gives 0 for text that is no number, so such a value ends as 24, like a missing or
    // negative one.
    const int parsed = size ? std::atoi(size) : 0;
    return parsed > 0 ? parsed : 24;
}

}  // namespace

// The listeners reach the seat's private parts through this friend.
struct WaylandSeatListeners {
    static const wl_seat_listener seat;
    static const wl_keyboard_listener keyboard;
    static const wl_pointer_listener pointer;
};

const wl_seat_listener WaylandSeatListeners::seat = {
    .capabilities = [](void* data, wl_seat*,
                       std::uint32_t capabilities) { of(data).capabilitiesChanged(capabilities); },
    .name = [](void*, wl_seat*, const char*) {},
};

const wl_keyboard_listener WaylandSeatListeners::keyboard = {
    .keymap = [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                 std::uint32_t size) { of(data).takeKeymap(format, fd, size); },
    .enter = [](void* data, wl_keyboard*, std::uint32_t, wl_surface* surface,
                wl_array*) { of(data).keyboardFocus_ = surface; },
    .leave = [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) { of(data).keyboardFocus_ = nullptr; },
    .key =
        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
            if (state == WL_KEYBOARD_KEY_STATE_PRESSED) of(data).keyPressed(key);
        },
    .modifiers =
        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
           std::uint32_t locked, std::uint32_t group) {
            // Before the first keymap there is no state to update. The compositor sends one
            // effective layout, which goes in as the locked one, with the depressed and latched
            // layouts left at 0.
            if (auto* state = of(data).keyState_) xkb_state_update_mask(state, depressed, latched, locked, 0, 0, group);
        },
    // Held keys repeat on X11 only for the window with the focus; the agent's surfaces have no
    // use for repeats.
    .repeat_info = [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

// The pointer events newer than the bound seat version (axis_relative_direction, warp) are in
// newer headers only and never sent to this seat: their members stay null.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const wl_pointer_listener WaylandSeatListeners::pointer = {
    .enter = [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                wl_fixed_t y) { of(data).pointerEntered(serial, surface, pointOf(x, y)); },
    .leave =
        [](void* data, wl_pointer*, std::uint32_t, wl_surface*) {
            WaylandSeatInput& input = of(data);
            // The target is looked up before the focus is cleared, since the lookup needs it, and
            // told afterwards, so its handler already finds the pointer gone from the surface.
            WaylandInputTarget* target = input.targetOf(input.pointerFocus_);
            input.pointerFocus_ = nullptr;
            if (target) target->pointerLeft();
        },
    .motion =
        [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
            WaylandSeatInput& input = of(data);
            if (auto* target = input.targetOf(input.pointerFocus_)) target->pointerMoved(pointOf(x, y));
        },
    .button =
        [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state) {
            WaylandSeatInput& input = of(data);
            if (button != BTN_LEFT || state != WL_POINTER_BUTTON_STATE_PRESSED) return;
            if (auto* target = input.targetOf(input.pointerFocus_)) target->leftButtonPressed();
        },
    .axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};
#pragma GCC diagnostic pop

// A seat of its own, not the connection's shared one: a proxy has one listener, and this one
// listens for the seat's capabilities.
WaylandSeatInput::WaylandSeatInput(WaylandConnection& connection, wl_compositor* compositor, wl_shm* shm,
                                   int cursorScale)
    : seat_(connection.bind<wl_seat>(wl_seat_interface, WaylandConnection::seatVersion)),
      xkb_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)),
      cursorScale_(std::max(cursorScale, 1)) {
    // Without a seat no capabilities ever arrive, so both devices stay null and no input is
    // delivered.
    if (seat_) wl_seat_add_listener(seat_, &WaylandSeatListeners::seat, this);
    // Loading a theme takes some 15 ms: at start rather than while a dial opens.
    cursorTheme_ = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), cursorSize() * cursorScale_, shm);
    if (!cursorTheme_) return;
    cursorSurface_ = wl_compositor_create_surface(compositor);
    // The theme was loaded at the size times the scale, so 24 at scale 2 gives 48-pixel images,
    // which this shows at 24 again.
    wl_surface_set_buffer_scale(cursorSurface_, cursorScale_);
}

WaylandSeatInput::~WaylandSeatInput() {
    // Releases the keyboard and pointer as if the seat had lost them, before the seat itself goes.
    capabilitiesChanged(0);
    if (cursorSurface_) wl_surface_destroy(cursorSurface_);
    if (cursorTheme_) wl_cursor_theme_destroy(cursorTheme_);
    if (seat_) wl_seat_destroy(seat_);
    xkb_state_unref(keyState_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(xkb_);
}

void WaylandSeatInput::attach(wl_surface* surface, WaylandInputTarget& target) {
    // Leaves at most one entry per surface, so attaching again replaces the target. It also clears
    // the surface's focus, which returns with the next enter event.
    detach(surface);
    attached_.push_back({surface, &target});
}

void WaylandSeatInput::detach(wl_surface* surface) {
    // The entries are raw pointers: a caller must detach before the surface or the target is
    // destroyed. Clearing the focus as well keeps later events from being matched to the old
    // surface.
    std::erase_if(attached_, [surface](const Attached& a) { return a.surface == surface; });
    if (keyboardFocus_ == surface) keyboardFocus_ = nullptr;
    if (pointerFocus_ == surface) pointerFocus_ = nullptr;
}

WaylandInputTarget* WaylandSeatInput::targetOf(wl_surface* surface) const {
    if (!surface) return nullptr;
    for (const Attached& a : attached_)
        if (a.surface == surface) return a.target;
    return nullptr;
}

// A headless compositor may have no pointer until an input device appears.
void WaylandSeatInput::capabilitiesChanged(std::uint32_t capabilities) {
    // The event carries the whole set, not a change, so it is compared with the devices held:
    // going from 3 (pointer and keyboard) to 1 releases the keyboard and leaves the pointer alone.
    // The same set twice does nothing.
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (keyboard && !keyboard_) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &WaylandSeatListeners::keyboard, this);
    } else if (!keyboard && keyboard_) {
        wl_keyboard_release(keyboard_);
        keyboard_ = nullptr;
        // A released keyboard delivers no leave event, so the focus is cleared by hand.
        keyboardFocus_ = nullptr;
    }
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (pointer && !pointer_) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &WaylandSeatListeners::pointer, this);
    } else if (!pointer && pointer_) {
        wl_pointer_release(pointer_);
        pointer_ = nullptr;
        pointerFocus_ = nullptr;
    }
}

void WaylandSeatInput::takeKeymap(std::uint32_t format, int fd, std::uint32_t size) {
    xkb_keymap* keymap = keymapFromCompositor(xkb_, format, fd, size);
    // An unusable keymap leaves the previous one in force.
    if (!keymap) return;
    // A state belongs to the keymap it was made from, so both are replaced together. The new state
    // starts with no modifiers until the next modifiers event.
    xkb_state_unref(keyState_);
    xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    keyState_ = xkb_state_new(keymap_);
}

void WaylandSeatInput::keyPressed(std::uint32_t evdevCode) {
    WaylandInputTarget* target = targetOf(keyboardFocus_);
    if (!target || !keyState_) return;
    const std::unique_ptr<QKeyEvent> event = qtKeyPress(keyState_, evdevCode);
    // The event is freed when this method returns; a target must not keep a reference to it.
    target->keyPressed(*event);
}

void WaylandSeatInput::pointerEntered(std::uint32_t serial, wl_surface* surface, QPointF point) {
    pointerFocus_ = surface;
    WaylandInputTarget* target = targetOf(surface);
    if (!target) return;
    showArrow(serial);
    // The enter event brings the first position, and a resting pointer sends no motion after it.
    target->pointerMoved(point);
}

// Without a cursor of its own a surface shows none at all.
void WaylandSeatInput::showArrow(std::uint32_t serial) {
    wl_cursor* arrow = nullptr;
    if (cursorTheme_) arrow = wl_cursor_theme_get_cursor(cursorTheme_, "default");
    if (cursorTheme_ && !arrow) arrow = wl_cursor_theme_get_cursor(cursorTheme_, "left_ptr");
    // A theme that failed to load ends here too, so below this line cursorSurface_ exists.
    if (!arrow || arrow->image_count == 0) return;
    wl_cursor_image* image = arrow->images[0];
    wl_surface_attach(cursorSurface_, wl_cursor_image_get_buffer(image), 0, 0);
    wl_surface_damage(cursorSurface_, 0, 0, int(image->width), int(image->height));
    wl_surface_commit(cursorSurface_);
    // The hotspot is given in surface units, not image pixels: 10 at scale 2 becomes 5. The serial
    // must be that of the enter event.
    wl_pointer_set_cursor(pointer_, serial, cursorSurface_, int(image->hotspot_x) / cursorScale_,
                          int(image->hotspot_y) / cursorScale_);
}

}  // namespace tavi
