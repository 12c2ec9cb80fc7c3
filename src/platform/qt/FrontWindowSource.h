#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavi {

// Where a session learns of the window in front: EWMH on X11, the GNOME Shell extension, the
// KWin script. Windows are the session's own handles.
class FrontWindowSource {
public:
    virtual ~FrontWindowSource() = default;

    // The window with the focus; nothing when none has it.
    virtual std::optional<std::uint64_t> frontWindow() = 0;
    // Its class, by which terminals are known: a Wayland app id or an X11 WM_CLASS class.
    virtual std::optional<std::string> frontWindowClass() = 0;
    // Brings the window forward; nothing happens when it has gone.
    virtual void activate(std::uint64_t window) = 0;
    // Whether the window is still open.
    virtual bool hasWindow(std::uint64_t window) = 0;
};

}  // namespace tavi
