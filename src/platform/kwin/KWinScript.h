#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class QDBusServiceWatcher;

namespace tavi {

// The KWin backend, KWin's side of KDE Plasma on Wayland (wayland/ holds the rest). Implemented:
//  - the pointer: the script's report of each move, in KWin's logical pixels (KWinPointerSource);
//  - the window in front, Wayland's or XWayland's, its resource class (app id) and its
//    re-activation by a one-shot script (KWinFrontWindow);
//  - the trust check: the script loaded and reporting, fake input and data control offered
//    (KWinAccessibility), its reason naming the first that failed.
// Missing:
//  - the paste keystroke, the clipboard and the dial's surface: wayland/ serves them; the tray,
//    menus and alerts are Qt's under XWayland;
//  - knowing when a re-activation is done: it returns before KWin has done it.
//
// The agent's end of Tavi's KWin script. The script is written to a private file in the user's
// runtime folder and loaded through KWin's scripting interface on first use (after the agent has
// made sure it is the session's only one); it calls this object, on the agent's own bus
// connection, with the pointer's moves and the window in front. Only calls from the current owner
// of org.kde.KWin are taken. A KWin script cannot be called, and a call of its own that the agent
// left unanswered until it had something to ask fails after D-Bus's reply timeout (25 s), so
// keeping one open would wake both sides every 25 s: activating a window loads a one-shot script
// instead. Destroying this unloads them all.
class KWinScript : public QDBusVirtualObject {
    Q_OBJECT
public:
    static constexpr const char* pluginName = "tavi";
    static constexpr const char* objectPath = "/io/github/tavi/KWin";

    explicit KWinScript(QDBusConnection bus = QDBusConnection::sessionBus());
    ~KWinScript() override;

    // Loads the script unless it is loaded; whether it is. Asks KWin only while it is not. A script
    // file or a loaded script of Tavi's name that another agent left behind is replaced.
    bool load();
    // Why the last load failed, in a sentence (also said on standard error); empty once loaded.
    QString problem() const { return problem_; }
    // Whether the loaded script has called in, waiting up to `timeoutMs` for its first call.
    bool hasReported(int timeoutMs);

    // The last pointer position the script reported, in KWin's logical pixels.
    std::optional<QPoint> pointer() const { return pointer_; }
    // The window in front as a handle of the agent's own, and its resource class (on Wayland the
    // application id); nothing when no window has the focus or none was reported.
    std::optional<std::uint64_t> activeWindow() const;
    QString activeWindowClass() const;
    // Whether that window is still open, as far as the script has told.
    bool hasWindow(std::uint64_t window) const { return windowIds_.count(window) > 0; }
    // Asks KWin to bring that window forward; nothing when it has gone. Returns at once.
    void activate(std::uint64_t window);

    // Called for every move the script reports.
    std::function<void(QPoint)> onPointerMoved;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

signals:
    void reported();

private:
    QDBusMessage callScripting(const char* method, const QVariantList& arguments);
    void sendScripting(const char* method, const QVariantList& arguments);
    void followKWin(const QString& owner);
    void windowActivated(const QString& id, const QString& resourceClass);
    void windowRemoved(const QString& id);
    void activationDone(const QString& plugin);
    void unloadLeftScript();
    bool fail(const QString& why);

    QDBusConnection bus_;
    QDBusServiceWatcher* kwinWatcher_;
    QString kwinOwner_;
    QString scriptFile_;
    bool loaded_ = false;
    bool reported_ = false;
    QString problem_;
    std::optional<QPoint> pointer_;
    // Windows the script reported, by KWin's internal id, and the handles given out for them.
    std::map<QString, std::uint64_t> handles_;
    std::map<std::uint64_t, QString> windowIds_;
    std::uint64_t nextHandle_ = 1;
    std::optional<std::uint64_t> active_;
    QString activeClass_;
    // One-shot activation scripts still loaded: their files by plugin name.
    std::map<QString, QString> activations_;
    std::uint64_t nextActivation_ = 1;
};

}  // namespace tavi
