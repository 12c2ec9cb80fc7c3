#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;
struct _XDisplay;

namespace tavi {

// The EWMH window-manager conversation the agent needs, on Qt's own X connection: which window
// is active, bringing one back, and whether a compositing manager runs. Every request waits for
// its reply or error, so a window that has gone away is an answer, never a crash.
class X11Windows {
public:
    // Nothing when the application is not on X11.
    static std::optional<X11Windows> forApplication();

    // The window the window manager reports as active; nothing without a live window manager.
    std::optional<std::uint32_t> activeWindow() const;
    // Asks the window manager to activate `window`, as a pager would; nothing if it has gone.
    void activate(std::uint32_t window) const;
    bool exists(std::uint32_t window) const;
    // The class half of `window`'s WM_CLASS ("XTerm" for xterm); nothing when it has none.
    std::optional<std::string> windowClass(std::uint32_t window) const;
    // Whether `window` exists and, where the window manager lists its clients, is one of them:
    // a window that was closed or withdrawn no longer takes keys meant for it.
    bool isOpenClient(std::uint32_t window) const;
    // Whether a window manager runs: its check window is set and still exists.
    bool windowManagerRunning() const;
    // Whether a compositing manager owns the screen's _NET_WM_CM_S<n> selection.
    bool compositorRunning() const;
    // Whether some client owns the screen's selection `prefix`<n>.
    bool screenSelectionOwned(const std::string& prefix) const;
    // Makes this client the owner of the screen's selection `prefix`<n>, as a manager does;
    // false if another client owns it. The server drops the ownership when our connection
    // closes, however the process ends.
    bool claimScreenSelection(const std::string& prefix) const;
    // Of the pointer's events on `window` (one of Qt's), only button presses and releases still
    // reach Qt: no motion, no crossing.
    void selectOnlyButtonEvents(std::uint32_t window) const;

private:
    X11Windows(xcb_connection_t* connection, _XDisplay* display, std::uint32_t root, int screen);
    std::uint32_t atom(const std::string& name) const;
    // The atom of the screen's selection `prefix`<n>, and who owns a selection (None when no one).
    std::uint32_t screenSelection(const std::string& prefix) const;
    std::optional<std::uint32_t> selectionOwner(std::uint32_t selection) const;
    std::optional<std::uint32_t> windowProperty(std::uint32_t window, const std::string& name) const;
    // A window-list property such as _NET_CLIENT_LIST; nothing when it is not set.
    std::optional<std::vector<std::uint32_t>> windowListProperty(std::uint32_t window, const std::string& name) const;

    xcb_connection_t* connection_;
    _XDisplay* display_;  // Qt's Xlib face of the same connection
    std::uint32_t root_;
    int screen_;
};

}  // namespace tavi
