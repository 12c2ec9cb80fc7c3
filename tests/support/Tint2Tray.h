#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace tavi::test {

// An XEmbed system tray of the kind a plain X11 desktop runs, the same on every Debian release the
// tests run on: a tint2 panel at the top right that holds only its tray, in one opaque colour,
// as wide as its icons. Writes its configuration into `folder` and returns tint2's arguments, or
// nothing if the file cannot be written.
inline QStringList tint2TrayArguments(const QString& folder, const QString& background) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath("tint2rc");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    const QString config = QString(R"(# Background 1: the panel, flat and opaque
rounded = 0
border_width = 0
background_color = %1 100
border_color = #000000 0

panel_items = S
panel_position = top right horizontal
panel_size = 100% 32
panel_shrink = 1
panel_margin = 0 0
panel_padding = 4 0 4
panel_background_id = 1
panel_layer = top
panel_dock = 0
panel_monitor = all
strut_policy = follow_size
autohide = 0
wm_menu = 0
disable_transparency = 1
mouse_effects = 0

systray_padding = 0 4 4
systray_background_id = 0
systray_sort = ascending
systray_icon_size = 24
systray_icon_asb = 100 0 0
systray_monitor = 1
)")
                               .arg(background);
    if (file.write(config.toUtf8()) < 0) return {};
    return {"-c", path};
}

}  // namespace tavi::test
