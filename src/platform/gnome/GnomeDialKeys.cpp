/*
 * Turns key texts reported by the shell into Qt key presses for the dial's window, and tells the
 * shell to start or stop capturing only when that state changes.
 */
#include "platform/gnome/GnomeDialKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include "platform/gnome/GnomeShell.h"

namespace tavi {
namespace {

// The dial's window: shown, override-redirect, and never given the focus.
QWindow* dialWindow() {
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->flags().testFlag(Qt::BypassWindowManagerHint)) return window;
    return QGuiApplication::focusWindow();
}

void deliverDialKey(const QString& text) {
    QWindow* window = dialWindow();
    if (!window || text.size() != 1) return;
    const QChar character = text.front();
    int key = 0;
    // The text "7" becomes Qt::Key_0 + 7, which is Qt::Key_7; anything but a digit or Escape is
    // dropped.
    if (character == QChar(0x1b)) key = Qt::Key_Escape;
    else if (character.isDigit()) key = Qt::Key_0 + character.digitValue();
    else return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // Delivery finishes before sendEvent returns, so the event can live on the stack.
    QCoreApplication::sendEvent(window, &press);
}

}  // namespace

GnomeDialKeys::GnomeDialKeys(std::shared_ptr<GnomeShell> shell) : shell_(std::move(shell)) {
    shell_->onDialKey = [](const QString& text) { deliverDialKey(text); };
}

GnomeDialKeys::~GnomeDialKeys() {
    shell_->onDialKey = nullptr;
    capture(false);
}

void GnomeDialKeys::capture(bool capture) {
    // Repeated requests end here, so the destructor's release reaches the shell only while a
    // capture is on.
    if (capture == capturing_) return;
    capturing_ = capture;
    shell_->captureDialKeys(capture);
}

}  // namespace tavi
