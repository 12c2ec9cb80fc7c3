#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Geometry.h"

// Input: events and key codes, event monitors, and synthesized keystrokes.

namespace tavi {

// The core's virtual key codes and modifier flags; backends translate them to their keyboards.
namespace KeyCode {
inline constexpr int V = 9;
inline constexpr int Escape = 53;
inline constexpr int Insert = 114;  // where a Mac keyboard has Help
}  // namespace KeyCode

namespace KeyFlag {
inline constexpr std::uint64_t Shift = 0x20000;
// The platform's command modifier: the one that, with V, pastes (Ctrl on Linux).
inline constexpr std::uint64_t Command = 0x100000;
}  // namespace KeyFlag

// The keystroke that pastes in an application, and what it pastes: most paste the clipboard
// on Command+V; some terminals paste the primary selection (the text selected last) instead.
struct PasteShortcut {
    int virtualKey = KeyCode::V;
    std::uint64_t flags = KeyFlag::Command;
    bool pastesPrimarySelection = false;
    friend bool operator==(const PasteShortcut&, const PasteShortcut&) = default;
};

enum class EventType { MouseMoved, LeftMouseDragged, MouseExited, LeftMouseDown, KeyDown };

// Masks for event monitors, one bit per kind of event.
namespace EventMask {
inline constexpr std::uint64_t MouseMoved = 1u << 5;
inline constexpr std::uint64_t LeftMouseDragged = 1u << 6;
inline constexpr std::uint64_t KeyDown = 1u << 10;
}  // namespace EventMask

// An input event. `location` is in the receiving view's coordinates for view events and in
// global screen coordinates for monitors; key events carry the core's key code (KeyCode).
struct Event {
    EventType type = EventType::MouseMoved;
    Point location;
    int keyCode = -1;
    std::string charactersIgnoringModifiers;
};

// Names an installed event monitor, only to hand it back for removal.
enum class MonitorToken : std::uint64_t {};

class EventMonitors {
public:
    virtual ~EventMonitors() = default;

    // Sees matching events delivered to other applications, on the main thread. Nothing when
    // the session does not let the agent watch the pointer.
    virtual std::optional<MonitorToken> addGlobalMonitor(std::uint64_t mask,
                                                         std::function<void(const Event&)> handler) = 0;
    // Sees the agent's own matching events before dispatch; returning nothing swallows the event.
    virtual std::optional<MonitorToken> addLocalMonitor(std::uint64_t mask,
                                                        std::function<std::optional<Event>(const Event&)> handler) = 0;
    virtual void removeMonitor(MonitorToken token) = 0;
    // The pointer in global screen coordinates.
    virtual Point mouseLocation() = 0;
};

// A synthesized key press or release; `flags` replace whatever modifiers are held.
struct KeyEvent {
    int virtualKey = 0;
    bool keyDown = true;
    std::uint64_t flags = 0;
};

// Synthesizes keystrokes for the application in front. Destroying a source releases any key
// it still holds down.
class KeyEventSource {
public:
    virtual ~KeyEventSource() = default;
    virtual std::optional<KeyEvent> createKeyEvent(int virtualKey, bool keyDown) = 0;
    virtual void post(const KeyEvent& event) = 0;
};

class KeyEvents {
public:
    virtual ~KeyEvents() = default;
    // A new source over the combined session state; null when none can be made.
    virtual std::unique_ptr<KeyEventSource> createSource() = 0;
};

}  // namespace tavi
