#pragma once

#include <cstdint>
#include <string>

#include "platform/Point.h"

namespace tavi {

enum class EventType { MouseMoved, LeftMouseDragged, MouseExited, LeftMouseDown, KeyDown };

// Masks for event monitors, one bit per kind of event.
namespace EventMask {
inline constexpr std::uint64_t MouseMoved = 1u << 5;
inline constexpr std::uint64_t LeftMouseDragged = 1u << 6;
inline constexpr std::uint64_t KeyDown = 1u << 10;
}  // namespace EventMask

// An input event. `location` is in the receiving view's coordinates for view events and in
// global screen coordinates for monitors; key events carry the core's key code (KeyCode.h).
struct Event {
    EventType type = EventType::MouseMoved;
    Point location;
    int keyCode = -1;
    std::string charactersIgnoringModifiers;
};

}  // namespace tavi
