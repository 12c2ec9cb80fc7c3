#pragma once

#include <xkbcommon/xkbcommon.h>

#include <QByteArrayList>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QFile>
#include <QHash>
#include <QString>
#include <iostream>
#include <string>
#include <vector>

#include "platform/wayland/SeatKeymap.h"
#include "platform/wayland/WaylandConnection.h"
#include "support/EventLoop.h"

namespace tavi::test {

// The layouts' names as xkbcommon gives them, in order.
inline std::vector<std::string> layoutNamesOf(xkb_keymap* keymap) {
    std::vector<std::string> names;
    for (xkb_layout_index_t i = 0; keymap && i < xkb_keymap_num_layouts(keymap); ++i)
        names.emplace_back(xkb_keymap_layout_get_name(keymap, i));
    return names;
}

inline std::vector<std::string> layoutNamesOf(const QString& layouts, const QString& variants) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const QByteArray layout = layouts.toLatin1(), variant = variants.toLatin1();
    const xkb_rule_names rules = {"evdev", "pc105", layout.constData(), variant.constData(), ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &rules, XKB_KEYMAP_COMPILE_NO_FLAGS);
    std::vector<std::string> names = layoutNamesOf(keymap);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return names;
}

// Gives the session's KWin those keyboard layouts (comma-separated, the first in force) as
// System Settings does: in kxkbrc, then the word that it changed, which KWin 5 and early KWin 6
// take as the reloadConfig signal and later KWin 6 as KConfig's change notification. Waits until
// KWin's keymap reaches `seat` with them.
inline bool useKWinLayouts(WaylandConnection& connection, const SeatKeymap& seat, const QString& layouts,
                           const QString& variants) {
    QFile config(qEnvironmentVariable("XDG_CONFIG_HOME") + "/kxkbrc");
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    config.write(QString("[Layout]\nUse=true\nLayoutList=%1\nVariantList=%2\nResetOldOptions=true\nOptions=\n")
                     .arg(layouts, variants)
                     .toUtf8());
    config.close();
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.send(QDBusMessage::createSignal("/Layouts", "org.kde.keyboard", "reloadConfig"));
    using Changes = QHash<QString, QByteArrayList>;
    qDBusRegisterMetaType<QByteArrayList>();
    qDBusRegisterMetaType<Changes>();
    auto changed = QDBusMessage::createSignal("/kxkbrc", "org.kde.kconfig.notify", "ConfigChanged");
    changed << QVariant::fromValue(Changes{{"Layout", {"Use", "LayoutList", "VariantList", "Options"}}});
    bus.send(changed);
    const std::vector<std::string> wanted = layoutNamesOf(layouts, variants);
    const bool arrived = processEventsUntil(
        [&] {
            connection.roundtrip();  // a test program's event loop sends nothing of its own accord
            return layoutNamesOf(seat.keymap()) == wanted;
        },
        5000);
    if (!arrived) {
        std::cout << "KWin's keymap has the layouts";
        for (const std::string& name : layoutNamesOf(seat.keymap())) std::cout << " \"" << name << '"';
        std::cout << "\n";
    }
    return arrived;
}

}  // namespace tavi::test
