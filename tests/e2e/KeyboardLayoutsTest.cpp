#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>

#include "support/DialUserTest.h"
#include "support/KeyboardState.h"

namespace tavi::test {
namespace {

class KeyboardLayouts : public DialUserTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.isOpen());
        ASSERT_TRUE(setLayout("us"));
    }
    void TearDown() override { setLayout("us"); }

    static bool setLayout(const QString& layout) {
        return runCommand("setxkbmap", {"-layout", layout, "-option", ""}).exitCode == 0;
    }
    static QByteArray keymap() { return runCommand("xkbcomp", {"-xkb", qgetenv("DISPLAY"), "-"}).output; }

    // Quick strokes ending at the centre, then a click on position 1: the newest file.
    void pasteNewest() {
        const QString y = QString::number(centreY);
        const QString left = QString::number(centreX - 40), centre = QString::number(centreX);
        xdotool({"mousemove", QString::number(centreX - 80), y, "sleep", "0.05", "mousemove", left, y});
        processEventsFor(1300);  // past the detector's cooldown after the last dial
        xdotool(
            {"mousemove", centre, y, "sleep", "0.03", "mousemove", left, y, "sleep", "0.03", "mousemove", centre, y});
        ASSERT_TRUE(waitForDial()) << "no dial after the shake";
        processEventsFor(400);
        const QPoint one = dialPosition(1);
        xdotool({"mousemove", QString::number(one.x()), QString::number(one.y()), "sleep", "0.1", "click", "1"});
    }

    KeyboardState keyboard;
};

// Each layout is set while the agent runs, as desktops apply the user's layout after autostart.
// Thai alone has no "v" in any group; with "th,us" the Thai group is in force.
TEST_F(KeyboardLayouts, EveryPasteArrivesAsCtrlVWhateverLayoutIsInForce) {
    PasteTarget target;
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(agent.start(display));

    const QStringList layouts = {"us", "us(dvorak)", "de", "th", "th,us", "us"};
    for (int i = 0; i < layouts.size(); ++i) {
        SCOPED_TRACE(layouts[i].toStdString());
        const std::string name = std::to_string(i) + "-" +
                                 QString(layouts[i]).replace(QRegularExpression("[,()]"), "-").toStdString() + ".txt";
        const std::string url = agent.addDownloads({name}).front();
        ASSERT_TRUE(setLayout(layouts[i]));
        const QByteArray layoutKeymap = keymap();
        const auto groupsBefore = keyboard.groups();

        ASSERT_NO_FATAL_FAILURE(pasteNewest());
        ASSERT_TRUE(waitForPastes(target, i + 1)) << target.lines().join('\n').toStdString();
        processEventsFor(300);

        const auto pastes = target.pastes();
        ASSERT_EQ(pastes.size(), std::size_t(i + 1));
        EXPECT_EQ(pastes.back().urls, std::vector<std::string>{url});
        EXPECT_TRUE(target.otherKeys().isEmpty()) << target.otherKeys().join('\n').toStdString();
        EXPECT_EQ(keyboard.keysDown(), std::vector<int>{});
        EXPECT_EQ(keyboard.groups(), groupsBefore) << "the group in force and the locked one are the user's again";
        // A key lent for the keystroke is given back once the keystroke is long over.
        EXPECT_TRUE(processEventsUntil([&] { return keymap() == layoutKeymap; }, 4000)) << "the layout's own map";
    }
    EXPECT_TRUE(agent.isRunning());
}

}  // namespace
}  // namespace tavi::test
