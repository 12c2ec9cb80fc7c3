#pragma once

#include <QKeyEvent>
#include <QPointF>
#include <cstdint>
#include <memory>
#include <vector>

struct wl_compositor;
struct wl_cursor_theme;
struct wl_keyboard;
struct wl_pointer;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace tavi {

class WaylandConnection;

// What one of the agent's surfaces hears from the seat while it has the pointer or the keyboard.
class WaylandInputTarget {
public:
    virtual ~WaylandInputTarget() = default;
    // Entering and each move, in the surface's own coordinates (points, top left origin).
    virtual void pointerMoved(QPointF surfacePoint) = 0;
    virtual void pointerLeft() = 0;
    virtual void leftButtonPressed() = 0;
    virtual void keyPressed(QKeyEvent& event) = 0;
};

// The seat's pointer and keyboard for the agent's own surfaces: the compositor sends them events
// only while one of those surfaces has the focus, so an agent without a shown surface hears
// nothing. Keys are read through the compositor's keymap (xkbcommon); the pointer shows the
// cursor theme's arrow over the agent's surfaces.
class WaylandSeatInput {
public:
    // The arrow is drawn at `cursorScale`, the highest scale of the outputs.
    WaylandSeatInput(WaylandConnection& connection, wl_compositor* compositor, wl_shm* shm, int cursorScale);
    ~WaylandSeatInput();
    WaylandSeatInput(const WaylandSeatInput&) = delete;
    WaylandSeatInput& operator=(const WaylandSeatInput&) = delete;

    // Events for `surface` go to `target` until it is detached, which must come before the
    // surface is destroyed.
    void attach(wl_surface* surface, WaylandInputTarget& target);
    void detach(wl_surface* surface);

private:
    struct Attached {
        wl_surface* surface;
        WaylandInputTarget* target;
    };

    WaylandInputTarget* targetOf(wl_surface* surface) const;
    void capabilitiesChanged(std::uint32_t capabilities);
    void takeKeymap(std::uint32_t format, int fd, std::uint32_t size);
    void keyPressed(std::uint32_t evdevCode);
    void pointerEntered(std::uint32_t serial, wl_surface* surface, QPointF point);
    void showArrow(std::uint32_t serial);

    friend struct WaylandSeatListeners;

    wl_seat* seat_;
    wl_keyboard* keyboard_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    xkb_context* xkb_;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* keyState_ = nullptr;
    std::vector<Attached> attached_;
    wl_surface* keyboardFocus_ = nullptr;
    wl_surface* pointerFocus_ = nullptr;

    wl_cursor_theme* cursorTheme_ = nullptr;
    int cursorScale_;
    wl_surface* cursorSurface_ = nullptr;
};

}  // namespace tavi
