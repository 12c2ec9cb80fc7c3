#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <cstdio>
#include <cstdlib>

#include "platform/qt/QtTrayColors.h"
#include "support/Agent.h"
#include "support/ExternalCommand.h"
#include "support/Tint2Tray.h"
#include "support/X11Display.h"

namespace tavi::test {
namespace {

// The panel colour is the commonest colour of the area; the glyph is the pixel that differs most
// from it (the inside of its strokes, not their antialiased edges).
struct Measured {
    QColor panel, glyph;
    double contrast = 1;
};

Measured measure(const QImage& area) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) ++counts[area.pixel(x, y)];
    QRgb panel = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > counts.value(panel)) panel = it.key();
    Measured m{QColor(panel), QColor(panel), 1};
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        const double contrast = QtTrayColors::contrastRatio(QColor(it.key()), m.panel);
        if (contrast > m.contrast) m = {m.panel, QColor(it.key()), contrast};
    }
    return m;
}

struct Desktop {
    const char* name;
    const char* program;
    QStringList arguments;
    bool statusNotifierHost = false;  // xfce4-panel, with its colour scheme given by settings.ini
    bool dark = false;
    const char* trayColor = nullptr;  // a flat tint2 tray of this colour instead of tint2's own look
};

void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.name; }

// One panel of the kind a user runs, in the test session, with the agent's own home as its
// user's (so an xfce4-panel reads the same GTK settings the agent does). xfce4-panel hosts the
// icon as a StatusNotifierItem over a session bus of the test's own.
class TrayLegibility : public ::testing::TestWithParam<Desktop> {
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    void SetUp() override { ASSERT_TRUE(display.isOpen()); }

    void TearDown() override {
        if (HasFailure() && !shot.isNull()) {
            QDir().mkpath(TAVI_BINARY_DIR "/e2e-screenshots");
            shot.save(QString(TAVI_BINARY_DIR "/e2e-screenshots/tray-%1.png").arg(GetParam().name));
        }
        agent.stop();
        for (QProcess* process : {&panel, &bus}) {
            process->terminate();
            if (!process->waitForFinished(3000)) process->kill();
            process->waitForFinished();
        }
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    QString config() const { return QDir(agent.downloads()).filePath("../config"); }

    void writeGtkSettings(bool preferDark) {
        QDir().mkpath(config() + "/gtk-3.0");
        QFile ini(config() + "/gtk-3.0/settings.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QByteArray("[Settings]\ngtk-application-prefer-dark-theme=") + (preferDark ? "1" : "0") + "\n");
    }

    // An xfce4-panel along the top with only its status tray, dark or light in both its own
    // setting and the GTK one.
    void writeXfcePanelConfig(bool dark) {
        const QString folder = config() + "/xfce4/xfconf/xfce-perchannel-xml";
        QDir().mkpath(folder);
        QFile xml(folder + "/xfce4-panel.xml");
        ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
        xml.write(QString(R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="dark-mode" type="bool" value="%1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty"><property name="plugin-1" type="string" value="systray"/></property>
</channel>
)")
                      .arg(dark ? "true" : "false")
                      .toUtf8());
    }

    void startSessionBus() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config());  // for the xfconfd it starts
        bus.setProcessEnvironment(env);
        bus.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        ASSERT_TRUE(bus.waitForStarted());
        ASSERT_TRUE(processEventsUntil([&] { return bus.canReadLine(); }, 5000));
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
    }

    void startPanel() {
        const Desktop& desktop = GetParam();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config());
        panel.setProcessEnvironment(env);
        panel.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        panel.setStandardErrorFile(QProcess::nullDevice());
        QStringList arguments = desktop.arguments;
        if (desktop.trayColor) {
            arguments = tint2TrayArguments(config() + "/flat-tray", desktop.trayColor);
            ASSERT_FALSE(arguments.isEmpty()) << "cannot write the tray's configuration";
        }
        panel.start(desktop.program, arguments);
        ASSERT_TRUE(panel.waitForStarted());
    }

    void startAll() {
        const Desktop& desktop = GetParam();
        if (desktop.statusNotifierHost) {
            ASSERT_NO_FATAL_FAILURE(writeGtkSettings(desktop.dark));
            ASSERT_NO_FATAL_FAILURE(writeXfcePanelConfig(desktop.dark));
            ASSERT_NO_FATAL_FAILURE(startSessionBus());
        }
        ASSERT_NO_FATAL_FAILURE(startPanel());
        // The panel first: the agent asks for a StatusNotifierItem host as it starts.
        ASSERT_TRUE(processEventsUntil([&] { return display.selectionOwner("_NET_SYSTEM_TRAY_S0") != 0; }, 10000))
            << "no tray";
        processEventsFor(1500);
        ASSERT_TRUE(agent.start(display));
        ASSERT_TRUE(processEventsUntil([&] { return hostArea().has_value(); }, 5000)) << "no icon";
    }

    // Where the panel shows the icon: the agent's embedded window, or, in xfce4-panel, the
    // start of the panel, where its only plugin, the status tray, sits.
    std::optional<QRect> hostArea() const {
        if (GetParam().statusNotifierHost) {
            for (const auto& w : display.windowsOfClass("xfce4-panel"))
                if (w.viewable && w.width > 200) return QRect(w.x, w.y + 3, 40, w.height - 6);
            return std::nullopt;
        }
        for (const auto& host : display.windowsOfClass(GetParam().program))
            for (const auto& icon : display.windowsOfClass("tavi", host.id))
                if (icon.viewable) return QRect(icon.x, icon.y, icon.width, icon.height);
        return std::nullopt;
    }

    // Waits for the icon to settle into a legible colour, and returns what was measured last.
    Measured waitForLegibleIcon() {
        Measured m;
        processEventsUntil(
            [&] {
                const auto area = hostArea();
                if (!area) return false;
                shot = display.screenshot();
                m = measure(shot.copy(*area));
                return m.contrast >= 4.5;
            },
            8000);
        return m;
    }

    X11Display display;
    Agent agent;
    QProcess bus;
    QProcess panel;
    QImage shot;
};

TEST_P(TrayLegibility, TheTitleStandsOutOnThePanel) {
    ASSERT_NO_FATAL_FAILURE(startAll());
    const Measured m = waitForLegibleIcon();
    std::printf("%s: glyph %s on panel %s, contrast %.2f:1\n", GetParam().name, qPrintable(m.glyph.name()),
                qPrintable(m.panel.name()), m.contrast);
    EXPECT_GE(m.contrast, 4.5) << "glyph " << m.glyph.name().toStdString() << " on " << m.panel.name().toStdString();
}

const Desktop flatDark{"FlatDark", "tint2", {}, false, false, "#202020"};
const Desktop xfcePanelLight{"XfcePanelLight", "xfce4-panel", {}, true, false};

std::string nameOf(const ::testing::TestParamInfo<Desktop>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Desktops, TrayLegibility,
                         ::testing::Values(flatDark, Desktop{"FlatLight", "tint2", {}, false, false, "#e0e0e0"},
                                           Desktop{"Tint2", "tint2", {}},
                                           Desktop{"XfcePanelDark", "xfce4-panel", {}, true, true}, xfcePanelLight),
                         nameOf);

bool isClose(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
}

using TrayColorsFollow = TrayLegibility;

// A tray that names its foreground gets it, as soon as it sets it.
TEST_P(TrayColorsFollow, TheTitleTakesTheForegroundTheTrayNames) {
    ASSERT_NO_FATAL_FAILURE(startAll());
    ASSERT_GE(waitForLegibleIcon().contrast, 4.5);
    const Window tray = display.selectionOwner("_NET_SYSTEM_TRAY_S0");
    ASSERT_NE(tray, 0u);
    // Foreground, then the error, warning and success colours, 16 bits a channel.
    ASSERT_EQ(runCommand("xprop", {"-id", QString::number(tray), "-f", "_NET_SYSTEM_TRAY_COLORS", "32c", "-set",
                                   "_NET_SYSTEM_TRAY_COLORS", "65535,43690,0,65535,0,0,65535,65535,0,0,65535,0"})
                  .exitCode,
              0);
    const QColor asked(255, 170, 0);
    EXPECT_TRUE(processEventsUntil(
        [&] {
            shot = display.screenshot();
            return isClose(measure(shot.copy(*hostArea())).glyph, asked);
        },
        3000))
        << "glyph " << measure(shot.copy(*hostArea())).glyph.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(XEmbed, TrayColorsFollow, ::testing::Values(flatDark), nameOf);

using DesktopSchemeFollow = TrayLegibility;

// Choosing a dark GTK theme while the agent runs turns the title light.
TEST_P(DesktopSchemeFollow, TheTitleFollowsTheGtkDarkPreference) {
    ASSERT_NO_FATAL_FAILURE(startAll());
    ASSERT_TRUE(isClose(waitForLegibleIcon().glyph, Qt::black));
    ASSERT_NO_FATAL_FAILURE(writeGtkSettings(true));
    EXPECT_TRUE(processEventsUntil(
        [&] {
            shot = display.screenshot();
            return isClose(measure(shot.copy(*hostArea())).glyph, Qt::white);
        },
        3000));
}

INSTANTIATE_TEST_SUITE_P(StatusNotifierItem, DesktopSchemeFollow, ::testing::Values(xfcePanelLight), nameOf);

}  // namespace
}  // namespace tavi::test
