#include "platform/qt/QtDesktopColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace tavi {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");

// The user's settings.ini first, then the system's.
QStringList gtkSettingsFiles() {
    QStringList files;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files << QDir(folder).filePath("gtk-3.0/settings.ini");
    return files;
}

// The dark variant as the first settings.ini that names a theme or a preference gives it.
std::optional<bool> gtkPrefersDark() {
    for (const QString& file : gtkSettingsFiles()) {
        if (!QFileInfo::exists(file)) continue;
        QSettings ini(file, QSettings::IniFormat);
        ini.beginGroup("Settings");
        const QVariant preferDark = ini.value("gtk-application-prefer-dark-theme");
        const QString theme = ini.value("gtk-theme-name").toString();
        if (preferDark.isValid() && (preferDark.toString() == "1" || preferDark.toString() == "true")) return true;
        if (theme.endsWith("-dark", Qt::CaseInsensitive)) return true;
        if (preferDark.isValid() || !theme.isEmpty()) return false;
    }
    return std::nullopt;
}

}  // namespace

QtDesktopColorScheme::QtDesktopColorScheme(std::function<void()> onChange) : onChange_(std::move(onChange)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(portalService, portalPath, portalSettings, "SettingChanged", this,
                    SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
        askPortal();
    }
    watchGtkSettings();
    QObject::connect(&gtkSettingsWatcher_, &QFileSystemWatcher::fileChanged, this, [this] {
        watchGtkSettings();
        onChange_();
    });
    QObject::connect(&gtkSettingsWatcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        watchGtkSettings();
        onChange_();
    });
}

std::optional<bool> QtDesktopColorScheme::prefersDark() const {
    if (portalPrefersDark_) return portalPrefersDark_;
    return gtkPrefersDark();
}

// Asked without waiting: a portal that is slow to start must not hold up the agent.
void QtDesktopColorScheme::askPortal() {
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, "Read");
    read << appearance << colorScheme;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(read, 2000), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError()) return;
        setPortalScheme(reply.value().variant());
    });
}

void QtDesktopColorScheme::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group == appearance && key == colorScheme) setPortalScheme(value.variant());
}

// 1 asks for dark, 2 for light, 0 for nothing in particular. Read wraps the value once more.
void QtDesktopColorScheme::setPortalScheme(const QVariant& value) {
    const QVariant inner = value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    std::optional<bool> dark;
    if (ok && scheme == 1) dark = true;
    if (ok && scheme == 2) dark = false;
    if (dark == portalPrefersDark_) return;
    portalPrefersDark_ = dark;
    onChange_();
}

// Editors and settings tools replace the file, and it or its folder may not exist yet: the two
// folders above it are watched too, and the file again whenever it reappears.
void QtDesktopColorScheme::watchGtkSettings() {
    for (const QString& file : gtkSettingsFiles()) {
        const QString folder = QFileInfo(file).absolutePath();
        for (const QString& watched : {QFileInfo(folder).absolutePath(), folder}) {
            if (QFileInfo::exists(watched) && !gtkSettingsWatcher_.directories().contains(watched))
                gtkSettingsWatcher_.addPath(watched);
        }
        if (QFileInfo::exists(file) && !gtkSettingsWatcher_.files().contains(file)) gtkSettingsWatcher_.addPath(file);
    }
}

}  // namespace tavi
