#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "support/Agent.h"
#include "support/ExternalCommand.h"
#include "support/Tint2Tray.h"
#include "support/X11Display.h"

namespace tavi::test {
namespace {

bool isAccentOrange(QRgb c) { return qRed(c) > 180 && qGreen(c) > 40 && qGreen(c) < 140 && qBlue(c) < 70; }

// A tray that appears after the agent: the agent keeps running without one and shows its icon,
// with its menu and drawn header, once the tray is there.
class LateTray : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApplication(); }
    void TearDown() override {
        tray.kill();
        tray.waitForFinished();
    }

    // The agent's icon window inside the tray, once embedded.
    std::optional<X11Display::WindowInfo> embeddedIcon() const {
        for (const auto& host : display.windowsOfClass("tint2"))
            for (const auto& icon : display.windowsOfClass("tavi", host.id))
                if (icon.viewable) return icon;
        return std::nullopt;
    }

    // The agent's pop-up menu: a shown override-redirect window at least as wide as its header,
    // which is neither the dial nor the embedded icon.
    std::optional<X11Display::WindowInfo> shownMenu() const {
        for (const auto& w : display.windowsOfClass("tavi"))
            if (w.viewable && w.overrideRedirect && w.width >= 250 && w.width != 320) return w;
        return std::nullopt;
    }

    // Clicks the icon until its menu shows: a click that lands while the tray is still finishing
    // the embedding handshake is lost by the tray, not by the agent, so it is tried again.
    std::optional<X11Display::WindowInfo> clickForMenu(const X11Display::WindowInfo& icon) const {
        std::optional<X11Display::WindowInfo> menu;
        for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
            runCommand("xdotool", {"mousemove", QString::number(icon.x + icon.width / 2),
                                   QString::number(icon.y + icon.height / 2), "click", "1"});
            processEventsUntil([&] { return (menu = shownMenu()).has_value(); }, 1500);
        }
        return menu;
    }

    void startTray() {
        const QStringList arguments = tint2TrayArguments(trayConfig.path(), "#303030");
        ASSERT_FALSE(arguments.isEmpty()) << "cannot write the tray's configuration";
        tray.start("tint2", arguments);
        ASSERT_TRUE(tray.waitForStarted());
    }

    // Starts a tray, then the agent in it, and opens the agent's menu from its icon.
    void openMenuInTray(std::optional<X11Display::WindowInfo>& menu) {
        ASSERT_NO_FATAL_FAILURE(startTray());
        ASSERT_TRUE(agent.start(display));
        std::optional<X11Display::WindowInfo> icon;
        ASSERT_TRUE(processEventsUntil([&] { return (icon = embeddedIcon()).has_value(); }, 5000));
        menu = clickForMenu(*icon);
        ASSERT_TRUE(menu) << "no menu";
    }

    std::optional<X11Display::WindowInfo> dial() const { return display.shownPopup("tavi", 320, 320); }
    std::optional<X11Display::WindowInfo> alert() const { return display.shownWindowTitled("tavi", "Tavi"); }
    int alertsShown() const {
        int shown = 0;
        for (const auto& w : display.windowsOfClass("tavi")) shown += w.viewable && display.title(w.id) == "Tavi";
        return shown;
    }

    X11Display display;
    Agent agent;
    QTemporaryDir trayConfig;
    QProcess tray;
};

TEST_F(LateTray, IconAppearsWhenTheTrayDoesAndOpensTheMenuWithItsHeader) {
    ASSERT_TRUE(agent.start(display));
    processEventsFor(500);
    EXPECT_FALSE(embeddedIcon());
    EXPECT_TRUE(agent.isRunning());

    ASSERT_NO_FATAL_FAILURE(startTray());
    std::optional<X11Display::WindowInfo> icon;
    ASSERT_TRUE(processEventsUntil([&] { return (icon = embeddedIcon()).has_value(); }, 5000)) << "icon not embedded";

    const std::optional<X11Display::WindowInfo> menu = clickForMenu(*icon);
    ASSERT_TRUE(menu) << "no menu";
    processEventsFor(300);
    const QImage shot = display.capture(menu->id);
    // The header's dot sits at the right edge of its first 50 rows.
    int orange = 0;
    for (int y = 0; y < std::min(60, shot.height()); ++y)
        for (int x = shot.width() - 60; x < shot.width(); ++x) orange += isAccentOrange(shot.pixel(x, y));
    EXPECT_GT(orange, 20) << "the header's orange dot";
    if (HasFailure()) shot.save(TAVI_BINARY_DIR "/e2e-screenshots/tray-menu.png");

    runCommand("xdotool", {"key", "Escape"});
    EXPECT_TRUE(processEventsUntil([&] { return !shownMenu(); }, 3000));
    EXPECT_TRUE(agent.isRunning());
}

TEST_F(LateTray, TheMenusTestItemOpensTheDial) {
    agent.addDownloads({"a.txt", "b.txt"});
    std::optional<X11Display::WindowInfo> menu;
    ASSERT_NO_FATAL_FAILURE(openMenuInTray(menu));

    // The first item below the header and its separator.
    // The agent has seen the pointer on the desktop; from there it gets to the item over the
    // agent's icon and menu alone, whose moves the detector never sees. The dial opens centred
    // on it all the same.
    runCommand("xdotool", {"key", "Escape"});
    ASSERT_TRUE(processEventsUntil([&] { return !shownMenu(); }, 3000));
    runCommand("xdotool", {"mousemove", "300", "300", "sleep", "0.1", "mousemove", "310", "300"});
    processEventsFor(200);
    std::optional<X11Display::WindowInfo> icon = embeddedIcon();
    ASSERT_TRUE(icon);
    menu = clickForMenu(*icon);
    ASSERT_TRUE(menu) << "no menu";
    const int x = menu->x + 60, y = menu->y + 70;
    runCommand("xdotool", {"mousemove", QString::number(x), QString::number(y), "sleep", "0.2", "click", "1"});
    std::optional<X11Display::WindowInfo> shown;
    EXPECT_TRUE(processEventsUntil([&] { return (shown = display.shownPopup("tavi", 320, 320)).has_value(); }, 3000));
    if (shown) {
        EXPECT_EQ(shown->x + shown->width / 2, x) << "the dial opened away from the pointer";
        EXPECT_EQ(shown->y + shown->height / 2, y) << "the dial opened away from the pointer";
    }
    EXPECT_FALSE(shownMenu());
    runCommand("xdotool", {"key", "Escape"});
    EXPECT_TRUE(processEventsUntil([&] { return !display.shownPopup("tavi", 320, 320); }, 3000));
}

// The pointer over the agent's own menu or alert is the agent's, not the desktop's: a shake there
// opens nothing. With Downloads empty, a shake that counted would show the empty-folder alert.
TEST_F(LateTray, ShakesOverTheOpenMenuOrTheAlertOpenNothing) {
    std::optional<X11Display::WindowInfo> menu;
    ASSERT_NO_FATAL_FAILURE(openMenuInTray(menu));

    shakeAt(menu->x + menu->width / 2 + 40, menu->y + 70);
    processEventsFor(1500);
    EXPECT_EQ(alertsShown(), 0) << "a shake over the menu";
    EXPECT_FALSE(dial());
    EXPECT_TRUE(shownMenu()) << "the menu is still open";
    runCommand("xdotool", {"key", "Escape"});
    ASSERT_TRUE(processEventsUntil([&] { return !shownMenu(); }, 3000));

    shakeAt(640, 400);
    std::optional<X11Display::WindowInfo> shown;
    ASSERT_TRUE(processEventsUntil([&] { return (shown = alert()).has_value(); }, 3000)) << "no alert on the desktop";
    agent.addDownloads({"a.txt", "b.txt"});
    for (int again = 0; again < 2; ++again) {
        processEventsFor(600);  // past the detector's cool-down
        shakeAt(shown->x + shown->width / 2 + 40, shown->y + shown->height / 2);
    }
    processEventsFor(1500);
    EXPECT_EQ(alertsShown(), 1) << "a shake over the alert";
    EXPECT_FALSE(dial());
    runCommand("xdotool", {"key", "Return"});
    ASSERT_TRUE(processEventsUntil([&] { return alertsShown() == 0; }, 3000));

    processEventsFor(600);
    shakeAt(640, 400);
    EXPECT_TRUE(processEventsUntil([&] { return dial().has_value(); }, 3000)) << "no dial once both are gone";
    runCommand("xdotool", {"key", "Escape"});
    EXPECT_TRUE(processEventsUntil([&] { return !dial(); }, 3000));
}

}  // namespace
}  // namespace tavi::test
