#pragma once

#include <QPointF>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct ext_image_capture_source_v1;
struct ext_image_copy_capture_cursor_session_v1;
struct ext_image_copy_capture_manager_v1;
struct ext_output_image_capture_source_manager_v1;
struct wl_pointer;
struct wl_seat;
class QEventLoop;

namespace tavi {

class WaylandConnection;
class WaylandOutputs;

// The wlroots backend, for sway, labwc, Wayfire, river (wayland/ holds the clipboard and the
// dial's surface). Implemented:
//  - the pointer: a cursor session of image copy capture per output (this class,
//    WlrootsPointerSource);
//  - the paste keystroke on a virtual keyboard whose keymap holds only Ctrl, Shift, V and Insert,
//    so it types the same under any layout, and a modifier the user holds is neither added to
//    it nor released (VirtualKeyboardKeyEvents);
//  - the window in front, its app id and its re-activation, through foreign toplevel management
//    (ForeignToplevelWindows);
//  - the trust check, which says on standard error which protocol is missing (WlrootsAccessibility).
// Missing:
//  - the pointer without a hardware cursor: a cursor drawn in software (the headless backend,
//    WLR_NO_HARDWARE_CURSORS=1) is never reported, and the trust check fails; cursor sessions
//    come with wlroots 0.19 (sway 1.11);
//  - what a compositor lacks has a stand-in (X11's window in front, Qt's clipboard and panels
//    under XWayland) that sees only XWayland's side; the trust check then fails.
//
// The pointer's position as a wlroots compositor reports it to a cursor session of image copy
// capture: one session per output, whose events say when the cursor is over that output and
// where, in the output's transformed buffer pixels. No frame is ever captured. Each position is
// turned into the layout's logical coordinates (points, top left origin, Qt's logical pixels
// under XWayland) through the output's xdg-output geometry. wlroots reports only a cursor it
// shows on an output's cursor plane: with the cursor drawn in software (the headless backend,
// WLR_NO_HARDWARE_CURSORS=1) no session ever enters.
class WlrootsCursorSessions {
public:
    // Null when the compositor lacks the output capture sources, image copy capture or a seat.
    static std::unique_ptr<WlrootsCursorSessions> create(std::shared_ptr<WaylandConnection> connection);
    ~WlrootsCursorSessions();
    WlrootsCursorSessions(const WlrootsCursorSessions&) = delete;
    WlrootsCursorSessions& operator=(const WlrootsCursorSessions&) = delete;

    // Each position the compositor reports, in logical coordinates.
    std::function<void(QPointF)> onMoved;
    // The last one; nothing before the first.
    std::optional<QPointF> position() const { return position_; }
    // Whether the seat has a pointer (as far as the compositor has said).
    bool hasPointer() const { return pointer_ != nullptr; }
    // Whether any output's session has seen the cursor yet.
    bool hasEntered() const { return entered_; }
    // Waits, dispatching, until one has or `timeoutMs` have passed since the sessions were made.
    bool waitForEnter(int timeoutMs);

    // A position in an output's transformed buffer pixels, in the layout's logical coordinates:
    // `buffer` is the output's mode as it lies on the screen, `logical` where it lies.
    static QPointF toLogical(QPoint bufferPosition, QSize buffer, QRect logical);

private:
    struct Session {
        WlrootsCursorSessions* owner = nullptr;
        std::uint32_t outputName = 0;
        ext_image_capture_source_v1* source = nullptr;
        ext_image_copy_capture_cursor_session_v1* cursor = nullptr;
    };

    WlrootsCursorSessions(std::shared_ptr<WaylandConnection> connection,
                          ext_output_image_capture_source_manager_v1* sources,
                          ext_image_copy_capture_manager_v1* capture);
    void follow();
    void capabilitiesChanged(std::uint32_t capabilities);
    void releasePointer();
    void enter();
    void moved(const Session& session, QPoint bufferPosition);
    static void destroy(Session& session);

    friend struct CursorSessionListener;

    std::shared_ptr<WaylandConnection> connection_;
    ext_output_image_capture_source_manager_v1* sources_;
    ext_image_copy_capture_manager_v1* capture_;
    wl_seat* seat_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    std::unique_ptr<WaylandOutputs> outputs_;
    std::vector<std::unique_ptr<Session>> sessions_;
    std::optional<QPointF> position_;
    bool entered_ = false;
    QEventLoop* waiting_ = nullptr;
    std::int64_t madeAtMs_ = 0;
};

}  // namespace tavi
