/*
 * Sends blocking D-Bus calls to the Shell's bus name through one helper, so extension calls and
 * the enable switch share its time limit and its way of reporting failure.
 */
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>

namespace tavi::test {

// Calls to GNOME Shell and to Tavi's extension in it, for the GNOME tests.

constexpr const char* extensionUuid = "tavi@tavi.github.io";

inline QDBusMessage callShell(const QString& path, const QString& interface, const QString& method,
                              const QVariantList& arguments = {}, QDBusConnection bus = QDBusConnection::sessionBus()) {
    auto message = QDBusMessage::createMethodCall("org.gnome.Shell", path, interface, method);
    message.setArguments(arguments);
    // Block runs no event loop while waiting; after 3000 ms the result is an error message, so
    // callers must check its type.
    return bus.call(message, QDBus::Block, 3000);
}

inline QDBusMessage callExtension(const QString& method, const QVariantList& arguments = {},
                                  QDBusConnection bus = QDBusConnection::sessionBus()) {
    return callShell("/io/github/tavi/Shell", "io.github.tavi.Shell1", method, arguments, bus);
}

inline bool setExtensionEnabled(bool enabled) {
    const QDBusMessage reply = callShell("/org/gnome/Shell", "org.gnome.Shell.Extensions",
                                         enabled ? "EnableExtension" : "DisableExtension", {QString(extensionUuid)});
    // A reply alone is not success: its first argument must be true, and an empty reply counts as
    // false.
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

}  // namespace tavi::test
