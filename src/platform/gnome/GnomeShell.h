#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/qt/FrontWindowSource.h"

namespace tavi {

// The agent's end of Tavi's GNOME Shell extension, over the session bus. The agent holds the bus
// name the extension serves; the extension answers that name's owner alone and sends it the
// pointer's moves and, while asked to, the dial's keys. Calls block for a short while at most.
// It is the session's front-window source as it stands.
class GnomeShell : public QObject, public FrontWindowSource {
    Q_OBJECT
public:
    static constexpr const char* extensionUuid = "tavi@tavi.github.io";

    GnomeShell();

    // Whether the extension is there and answers this agent.
    bool isAnswering();
    // Asks the shell to enable the installed extension; false when it cannot.
    bool enableExtension();
    // Opens GNOME's Extensions application.
    void openExtensionsApplication();

    std::optional<QPoint> pointerPosition();
    // The focused window's id; nothing when no window has the focus.
    std::optional<std::uint64_t> frontWindow() override;
    // The focused window's class: a Wayland app id, or an X11 window's WM_CLASS class.
    std::optional<std::string> frontWindowClass() override;
    void activate(std::uint64_t window) override;
    // Whether the shell still has that window; false when it cannot be asked.
    bool hasWindow(std::uint64_t window) override;
    // Types a paste shortcut on the extension's keyboard: "ctrl+v", "ctrl+shift+v" or
    // "shift+insert", the only keys it types; `keys` holds, per layout group, the Linux key code
    // that types the shortcut's V or Insert there (0 where the group has none).
    void paste(const char* shortcut, const QList<uint>& keys);
    void captureDialKeys(bool capture);

    // Called for every pointer move, in global pixels, and for every dial key with its text.
    std::function<void(int x, int y)> onPointerMoved;
    std::function<void(const QString& text)> onDialKey;

private slots:
    void pointerMoved(int x, int y);
    void dialKey(const QString& text);

private:
    QDBusMessage call(const char* method, const QVariantList& arguments = {}, int timeoutMs = 500);

    QDBusConnection bus_;
    bool saidRefused_ = false;
};

}  // namespace tavi
