#pragma once

#include <memory>
#include <optional>

#include "platform/qt/PointerSource.h"

namespace tavi {

class X11PointerStream;

// The X11 backend: an X11 session's services, and under XWayland what the other sessions take
// from the X server. Implemented:
//  - the pointer: every move, from the RECORD extension on a thread of its own (X11PointerStream);
//  - the paste keystroke through XTest (X11KeyEvents): the key that types V or Insert in the
//    layout in force, else another group locked for it, else a spare key lent the symbol; what
//    the user holds or has locked is lifted for it and put back after;
//  - the window in front, its WM_CLASS and its re-activation, through EWMH (X11FrontWindow);
//  - the XEmbed tray's look (X11SystemTray) and the panels' window-system calls (X11WindowSystem);
//  - the modifiers held as XWayland sees them, which KDE's fake input waits on (X11HeldModifiers);
//  - the trust check: RECORD and XTEST on the display (X11Accessibility).
// Missing:
//  - native Wayland windows: under a Wayland session it sees XWayland's windows and the pointer
//    over them only, so the other backends serve there;
//  - moves with the middle or right button held, and moves over the agent's own windows: left
//    out on purpose;
//  - the clipboard, tray icon and panels themselves: Qt serves them (qt/).
//
// The pointer as the X server's motion recording tells it (X11PointerStream).
class X11PointerSource : public PointerSource {
public:
    X11PointerSource();
    ~X11PointerSource() override;

    bool start(std::function<void(QPointF)> onMove) override;
    void stop() override;
    // The latest position the server recorded, over our own windows too: a round trip only
    // before the first move.
    std::optional<QPointF> location() override;

private:
    std::function<void(QPointF)> onMove_;
    std::optional<QPointF> lastSeen_;
    std::unique_ptr<X11PointerStream> stream_;
};

}  // namespace tavi
