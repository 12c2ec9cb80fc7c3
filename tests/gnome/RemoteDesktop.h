#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QString>

namespace tavi::test {

// Input for the GNOME tests through mutter's RemoteDesktop service, as a remote-desktop client
// would send it: relative pointer motion (accelerated by the compositor, so distances are not
// exact) and key presses by keysym or key code. Lives as long as its session.
class RemoteDesktop {
public:
    RemoteDesktop() : bus_(QDBusConnection::sessionBus()) {
        auto create =
            QDBusMessage::createMethodCall("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                                           "org.gnome.Mutter.RemoteDesktop", "CreateSession");
        const QDBusMessage reply = bus_.call(create);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        session_ = reply.arguments().first().value<QDBusObjectPath>().path();
        started_ = call("Start");
    }
    ~RemoteDesktop() {
        if (started_) call("Stop");
    }
    RemoteDesktop(const RemoteDesktop&) = delete;
    RemoteDesktop& operator=(const RemoteDesktop&) = delete;

    bool isStarted() const { return started_; }

    bool movePointer(double dx, double dy) { return call("NotifyPointerMotionRelative", {dx, dy}); }
    // The same, sent without waiting for the compositor to take it, as a mouse reports at its own pace.
    bool sendPointerMotion(double dx, double dy) {
        return bus_.send(sessionMessage("NotifyPointerMotionRelative", {dx, dy}));
    }

    bool click() {
        constexpr int leftButton = 0x110;  // BTN_LEFT
        return call("NotifyPointerButton", {leftButton, true}) && call("NotifyPointerButton", {leftButton, false});
    }

    bool pressKey(unsigned keysym) { return keyDown(keysym) && keyUp(keysym); }
    // A key held down by its keysym, as the layout in force has it, until keyUp.
    bool keyDown(unsigned keysym) { return call("NotifyKeyboardKeysym", {keysym, true}); }
    bool keyUp(unsigned keysym) { return call("NotifyKeyboardKeysym", {keysym, false}); }
    // A key pressed by its Linux key code, whatever the layout makes of it.
    bool pressKeycode(unsigned code) {
        return call("NotifyKeyboardKeycode", {code, true}) && call("NotifyKeyboardKeycode", {code, false});
    }

private:
    QDBusMessage sessionMessage(const char* method, const QVariantList& arguments) const {
        auto message = QDBusMessage::createMethodCall("org.gnome.Mutter.RemoteDesktop", session_,
                                                      "org.gnome.Mutter.RemoteDesktop.Session", method);
        message.setArguments(arguments);
        return message;
    }
    bool call(const char* method, const QVariantList& arguments = {}) {
        return bus_.call(sessionMessage(method, arguments)).type() == QDBusMessage::ReplyMessage;
    }

    QDBusConnection bus_;
    QString session_;
    bool started_ = false;
};

}  // namespace tavi::test
