#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/qt/QtTrayLook.h"

class QSocketNotifier;
struct xcb_connection_t;

namespace tavi {

// The XEmbed system tray of the screen, as far as the look of an icon in it goes, on an X
// connection of its own (so a tray that goes away mid-request is an error reply, not the end of
// the agent). It tells `onChange`, once things have settled, when a tray takes the screen, when
// the tray's colours change, and when the desktop background that see-through trays show does.
class X11SystemTray : public QtTrayLook {
public:
    explicit X11SystemTray(std::function<void()> onChange);
    ~X11SystemTray() override;
    X11SystemTray(const X11SystemTray&) = delete;
    X11SystemTray& operator=(const X11SystemTray&) = delete;

    // The foreground the tray asks its icons to draw in (_NET_SYSTEM_TRAY_COLORS), if it does.
    std::optional<QColor> foreground() override;
    // What the screen shows in `rect` (root coordinates); null without a connection.
    QImage grab(const QRect& rect) override;

private:
    std::uint32_t atom(const char* name);
    void watchManager();
    void readEvents();

    std::function<void()> onChange_;
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint32_t selection_ = 0;  // _NET_SYSTEM_TRAY_S<n>
    std::uint32_t colors_ = 0;
    std::uint32_t manager_ = 0;
    std::uint32_t rootPixmap_ = 0;
    std::uint32_t setRootPixmap_ = 0;
    std::uint32_t managerWindow_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer settle_;
};

}  // namespace tavi
