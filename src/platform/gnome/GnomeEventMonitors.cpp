/*
 * Feeds the shell extension's pointer and key signals to the registered monitors and to Qt. The
 * constructor sets two callbacks on the shared GnomeShell: pointer moves are converted, remembered
 * and passed to the registry, while dial keys become Qt key presses sent to a window. Adding a
 * local monitor switches key capture on, and removing the last one switches it off.
 */
#include "platform/gnome/GnomeEventMonitors.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include "platform/gnome/GnomeShell.h"
#include "platform/qt/QtScreenCoordinates.h"

namespace tavi {
namespace {

// Divides by the pixel ratio before converting: at a ratio of 2, (300, 200) goes to toCore as
// (150, 100).
Point corePoint(int x, int y) {
    const double ratio = QtScreenCoordinates::pixelRatio();
    return QtScreenCoordinates::toCore({x / ratio, y / ratio});
}

// The dial's window: shown, override-redirect, and never given the focus.
QWindow* dialWindow() {
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->flags().testFlag(Qt::BypassWindowManagerHint)) return window;
    return QGuiApplication::focusWindow();
}

// A key the extension took for the dial, as the key press Qt would have delivered to the dial's
// window had it had the keyboard.
void deliverDialKey(const QString& text) {
    QWindow* window = dialWindow();
    if (!window || text.size() != 1) return;
    const QChar character = text.front();
    int key = 0;
    // Escape arrives as the control character 0x1b. A digit maps by offset: "7" gives Qt::Key_0 +
    // 7, which is Qt::Key_7.
    if (character == QChar(0x1b)) key = Qt::Key_Escape;
    else if (character.isDigit()) key = Qt::Key_0 + character.digitValue();
    else return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent delivers before it returns, so the event can live on the stack.
    QCoreApplication::sendEvent(window, &press);
}

}  // namespace

GnomeEventMonitors::GnomeEventMonitors(std::shared_ptr<GnomeShell> shell) : shell_(std::move(shell)) {
    shell_->onPointerMoved = [this](int x, int y) { pointerMoved(x, y); };
    shell_->onDialKey = [](const QString& text) { deliverDialKey(text); };
}

GnomeEventMonitors::~GnomeEventMonitors() {
    // The pointer callback captured this object, and the shared shell may outlive it, so it must
    // be cleared here.
    shell_->onPointerMoved = nullptr;
    shell_->onDialKey = nullptr;
    captureDialKeys(false);
}

std::optional<MonitorToken> GnomeEventMonitors::addGlobalMonitor(std::uint64_t mask,
                                                                 std::function<void(const Event&)> handler) {
    if (!(mask & (EventMask::MouseMoved | EventMask::LeftMouseDragged))) return std::nullopt;
    return monitors_.addGlobal(std::move(handler));
}

std::optional<MonitorToken> GnomeEventMonitors::addLocalMonitor(
    std::uint64_t mask, std::function<std::optional<Event>(const Event&)> handler) {
    if (!(mask & EventMask::KeyDown)) return std::nullopt;
    const MonitorToken token = monitors_.addLocal(std::move(handler));
    captureDialKeys(true);
    return token;
}

void GnomeEventMonitors::removeMonitor(MonitorToken token) {
    monitors_.remove(token);
    if (!monitors_.hasLocal()) captureDialKeys(false);
}

// The last position the extension reported: a call only before the first move.
Point GnomeEventMonitors::mouseLocation() {
    if (!lastSeen_) {
        // This answer is not kept in lastSeen_, so each call before the first move asks the shell
        // again.
        if (auto position = shell_->pointerPosition()) return corePoint(position->x(), position->y());
    }
    return lastSeen_.value_or(Point{});
}

void GnomeEventMonitors::pointerMoved(int x, int y) {
    lastSeen_ = corePoint(x, y);
    monitors_.pointerMoved(*lastSeen_);
}

void GnomeEventMonitors::captureDialKeys(bool capture) {
    // Only a change reaches the bus: a second local monitor makes no further blocking call.
    if (capture == capturing_) return;
    capturing_ = capture;
    shell_->captureDialKeys(capture);
}

}  // namespace tavi
