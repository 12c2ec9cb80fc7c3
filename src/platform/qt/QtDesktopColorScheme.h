#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QDBusVariant;

namespace tavi {

// Whether the desktop asks applications for dark or light: the freedesktop appearance
// "color-scheme" through the settings portal where one answers with a preference, else the GTK
// theme's dark variant in settings.ini; nothing when neither says. Tells `onChange` when the
// answer may have changed: the portal's change signal, or an edit of settings.ini.
class QtDesktopColorScheme : public QObject {
    Q_OBJECT
public:
    explicit QtDesktopColorScheme(std::function<void()> onChange);

    std::optional<bool> prefersDark() const;

private slots:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void askPortal();
    void setPortalScheme(const QVariant& value);
    void watchGtkSettings();

    std::function<void()> onChange_;
    std::optional<bool> portalPrefersDark_;
    QFileSystemWatcher gtkSettingsWatcher_;
};

}  // namespace tavi
