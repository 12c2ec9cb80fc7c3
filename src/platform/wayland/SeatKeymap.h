#pragma once

#include <cstdint>

struct wl_keyboard;
struct wl_seat;
struct xkb_context;
struct xkb_keymap;

namespace tavi {

class WaylandConnection;

// The keymap the compositor gives this client's keyboard, and the layout in force as it last
// told. A seat and a keyboard of its own, which hear no keys: the compositor sends the keymap to
// every keyboard of a client (again whenever the user's layouts change) but the layout in force
// only to the client with the keyboard focus, which the agent has while its dial is open, just
// before each paste. Made and used on the connection's thread.
class SeatKeymap {
public:
    explicit SeatKeymap(WaylandConnection& connection);
    ~SeatKeymap();
    SeatKeymap(const SeatKeymap&) = delete;
    SeatKeymap& operator=(const SeatKeymap&) = delete;

    // Null until the compositor has sent a keymap (a headless one may have no keyboard until an
    // input device appears).
    xkb_keymap* keymap() const { return keymap_; }
    // The layout (XKB group) in force when the client last had the focus; 0 before.
    std::uint32_t layout() const { return layout_; }

private:
    void capabilitiesChanged(std::uint32_t capabilities);
    void takeKeymap(std::uint32_t format, int fd, std::uint32_t size);

    friend struct SeatKeymapListeners;

    wl_seat* seat_;
    wl_keyboard* keyboard_ = nullptr;
    xkb_context* xkb_;
    xkb_keymap* keymap_ = nullptr;
    std::uint32_t layout_ = 0;
};

}  // namespace tavi
