#include "platform/gnome/GnomeShell.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QThread>
#include <cstdio>

namespace tavi {
namespace {

constexpr const char* shellService = "org.gnome.Shell";
constexpr const char* agentBusName = "io.github.tavi.Agent";
constexpr const char* extensionPath = "/io/github/tavi/Shell";
constexpr const char* extensionInterface = "io.github.tavi.Shell1";
constexpr unsigned protocolVersion = 3;
// Long enough for the extension to wait for modifier keys the user holds to be let go.
constexpr int pasteTimeoutMs = 4000;

}  // namespace

// In the queue for the name when another program holds it: the bus hands it over when that
// program lets it go or leaves, and the extension serves this agent from then on.
GnomeShell::GnomeShell() : bus_(QDBusConnection::sessionBus()) {
    if (QDBusConnectionInterface* bus = bus_.interface()) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus->registerService(
            agentBusName, QDBusConnectionInterface::QueueService, QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceQueued)
            std::fputs("tavi: another program holds io.github.tavi.Agent\n", stderr);
    }
    bus_.connect(shellService, extensionPath, extensionInterface, "PointerMoved", this, SLOT(pointerMoved(int, int)));
    bus_.connect(shellService, extensionPath, extensionInterface, "DialKey", this, SLOT(dialKey(QString)));
}

// Holds up the calling thread for at most timeoutMs. A timeout comes back as an error message,
// which is why callers test for ReplyMessage.
QDBusMessage GnomeShell::call(const char* method, const QVariantList& arguments, int timeoutMs) {
    auto message = QDBusMessage::createMethodCall(shellService, extensionPath, extensionInterface, method);
    message.setArguments(arguments);
    return bus_.call(message, QDBus::Block, timeoutMs);
}

// The shell learns that this agent holds its name a moment after the agent took it: until then
// the extension refuses, so a refusal is asked again for a while.
bool GnomeShell::isAnswering() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QDBusMessage reply = call("Ping");
        if (reply.type() == QDBusMessage::ReplyMessage)
            return !reply.arguments().isEmpty() && reply.arguments().first().toUInt() == protocolVersion;
        if (reply.errorName() != "org.freedesktop.DBus.Error.AccessDenied") return false;
        QThread::msleep(50);
    }
    // Refused with the name held: the extension serves another program file, the installed Tavi.
    if (!saidRefused_ && bus_.interface() &&
        bus_.interface()->serviceOwner(agentBusName).value() == bus_.baseService()) {
        saidRefused_ = true;
        std::fputs("tavi: the GNOME Shell extension serves only the installed Tavi, not this program\n", stderr);
    }
    return false;
}

bool GnomeShell::enableExtension() {
    auto message = QDBusMessage::createMethodCall(shellService, "/org/gnome/Shell", "org.gnome.Shell.Extensions",
                                                  "EnableExtension");
    message.setArguments({QString(extensionUuid)});
    const QDBusMessage reply = bus_.call(message, QDBus::Block, 2000);
    // A reply alone is not success: the shell answers with a boolean, which is false when it did
    // not enable the extension.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
}

// The Extensions application is D-Bus activatable, so it starts without a command line.
void GnomeShell::openExtensionsApplication() {
    auto message = QDBusMessage::createMethodCall("org.gnome.Extensions", "/org/gnome/Extensions",
                                                  "org.freedesktop.Application", "Activate");
    message.setArguments({QVariantMap{}});
    // NoBlock returns without waiting for the application to start.
    bus_.call(message, QDBus::NoBlock);
}

std::optional<QPoint> GnomeShell::pointerPosition() {
    const QDBusMessage reply = call("PointerPosition");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return std::nullopt;
    return QPoint(reply.arguments()[0].toInt(), reply.arguments()[1].toInt());
}

std::optional<std::uint64_t> GnomeShell::frontWindow() {
    const QDBusMessage reply = call("FrontWindow");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const std::uint64_t window = reply.arguments().first().toULongLong();
    // An id of 0 stands for no focused window, so it never becomes a handle.
    if (window == 0) return std::nullopt;
    return window;
}

std::optional<std::string> GnomeShell::frontWindowClass() {
    const QDBusMessage reply = call("FrontWindowClass");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return reply.arguments().first().toString().toStdString();
}

// On 64-bit Linux std::uint64_t is unsigned long, a different type to QVariant than the qulonglong
// that Qt sends as a D-Bus 64-bit unsigned integer, hence the explicit conversion.
void GnomeShell::activate(std::uint64_t window) { call("Activate", {QVariant::fromValue<qulonglong>(window)}); }

bool GnomeShell::hasWindow(std::uint64_t window) {
    const QDBusMessage reply = call("HasWindow", {QVariant::fromValue<qulonglong>(window)});
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
}

void GnomeShell::paste(const char* shortcut, const QList<uint>& keys) {
    const QDBusMessage reply = call("Paste", {QString(shortcut), QVariant::fromValue(keys)}, pasteTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        std::fputs(("tavi: the paste shortcut was not typed: " + reply.errorMessage().toStdString() + "\n").c_str(), stderr);
}

void GnomeShell::captureDialKeys(bool capture) { call("CaptureDialKeys", {capture}); }

void GnomeShell::pointerMoved(int x, int y) {
    // Empty until a monitor object sets it and again after that object is destroyed, while signals
    // can still arrive.
    if (onPointerMoved) onPointerMoved(x, y);
}

void GnomeShell::dialKey(const QString& text) {
    if (onDialKey) onDialKey(text);
}

}  // namespace tavi
