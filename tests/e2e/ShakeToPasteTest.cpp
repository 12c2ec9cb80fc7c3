#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <cmath>
#include <csignal>

#include "support/PasteRoadTest.h"

namespace tavi::test {
namespace {

constexpr unsigned long rootGrey = 0x808080;

bool isDark(QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; }
bool isRootGrey(QRgb c) {
    return std::abs(qRed(c) - 0x80) < 8 && std::abs(qGreen(c) - 0x80) < 8 && std::abs(qBlue(c) - 0x80) < 8;
}
// The share of pixels that differ clearly between two images of one size.
double differingShare(const QImage& a, const QImage& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            differing +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 60;
        }
    return double(differing) / (a.width() * a.height());
}

bool isAccentOrange(QRgb c) { return qRed(c) > 180 && qGreen(c) > 40 && qGreen(c) < 140 && qBlue(c) < 70; }

class ShakeToPaste : public PasteRoadTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.isOpen());
        display.paintRoot(rootGrey);
    }

    void TearDown() override {
        if (!HasFailure()) return;
        shots.push_back(display.screenshot());
        const QString folder = TAVI_BINARY_DIR "/e2e-screenshots";
        QDir().mkpath(folder);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        for (std::size_t i = 0; i < shots.size(); ++i)
            shots[i].save(QString("%1/%2-%3.png").arg(folder, info->name()).arg(i));
    }

    // Quick horizontal strokes ending at the centre. The pointer first comes to rest left of it
    // moving right, so the strokes that follow make exactly two reversals, the last at the centre.
    void shakeWithTwoReversals() {
        const QString y = QString::number(centreY);
        xdotool({"mousemove", QString::number(centreX - 80), y, "sleep", "0.05", "mousemove",
                 QString::number(centreX - 40), y});
        processEventsFor(700);
        xdotool({"mousemove", QString::number(centreX), y, "sleep", "0.03", "mousemove", QString::number(centreX - 40),
                 y, "sleep", "0.03", "mousemove", QString::number(centreX), y});
    }

    // A shot of the dial once its opening animation has settled.
    QImage shotOfOpenDial() {
        processEventsFor(500);
        shots.push_back(display.screenshot());
        return shots.back();
    }

    // Shakes and checks that the dial shows under the pointer: its dark face centred there,
    // the desktop around it, and the accent orange on the active tab.
    void openDial() {
        shakeWithTwoReversals();
        ASSERT_TRUE(waitForDial()) << "no dial after the shake";
        const auto window = *dial();
        EXPECT_EQ(window.x, centreX - side / 2);
        EXPECT_EQ(window.y, centreY - side / 2);

        const QImage shot = shotOfOpenDial();
        // Across the middle: desktop, face, face, face, face, desktop.
        for (int dx : {-135, -60, 60, 135}) EXPECT_TRUE(isDark(shot.pixel(centreX + dx, centreY))) << "face at " << dx;
        for (int dx : {-170, 170}) EXPECT_TRUE(isRootGrey(shot.pixel(centreX + dx, centreY))) << "desktop at " << dx;
        // The DL tab, active for Downloads, spans 44 x 19 points above the centre.
        int orange = 0;
        for (int x = centreX - 47; x < centreX - 3; ++x)
            for (int y = centreY - 63; y < centreY - 44; ++y) orange += isAccentOrange(shot.pixel(x, y));
        EXPECT_GT(orange, 10) << "accent on the active tab";
    }

    std::vector<QImage> shots;
};

TEST_F(ShakeToPaste, ClickingPositionThreePastesTheThreeNewestOldestFirst) {
    const auto urls = agent.addDownloads({"a.txt", "b.txt", "c d.txt", "e.txt", "f.txt"});
    ASSERT_NO_FATAL_FAILURE(startAgentOverTarget());
    ASSERT_NO_FATAL_FAILURE(openDial());

    const QPoint three = dialPosition(3);
    xdotool({"mousemove", QString::number(three.x()), QString::number(three.y()), "sleep", "0.1", "click", "1"});
    ASSERT_TRUE(waitForPastes(*target, 3));
    processEventsFor(800);

    const auto pastes = target->pastes();
    EXPECT_EQ(pastes.size(), 3u);
    EXPECT_EQ(urlsOf(pastes), (std::vector<std::string>{urls[2], urls[3], urls[4]}));
    EXPECT_FALSE(dial()) << "the dial is gone";
    EXPECT_EQ(display.activeWindow(), targetWindow) << "the target is active again";
    EXPECT_TRUE(agent.isRunning());
}

TEST_F(ShakeToPaste, EscapeClosesTheDialAndPastesNothing) {
    agent.addDownloads({"a.txt", "b.txt", "c.txt"});
    ASSERT_NO_FATAL_FAILURE(startAgentOverTarget());
    ASSERT_NO_FATAL_FAILURE(openDial());

    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitForNoDial());
    processEventsFor(1500);
    EXPECT_TRUE(target->pastes().empty());
    EXPECT_FALSE(target->otherKeys().contains("key Esc")) << "the Escape press reaches no application";
    EXPECT_EQ(display.activeWindow(), targetWindow);

    // The detector is running again: the next shake opens a new dial.
    ASSERT_NO_FATAL_FAILURE(openDial());
    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitForNoDial());
}

TEST_F(ShakeToPaste, DigitTwoPastesTheTwoNewest) {
    const auto urls = agent.addDownloads({"a.txt", "b.txt", "c.txt", "d.txt"});
    ASSERT_NO_FATAL_FAILURE(startAgentOverTarget());
    ASSERT_NO_FATAL_FAILURE(openDial());

    xdotool({"key", "2"});
    ASSERT_TRUE(waitForPastes(*target, 2));
    processEventsFor(800);
    EXPECT_EQ(urlsOf(target->pastes()), (std::vector<std::string>{urls[2], urls[3]}));
    EXPECT_FALSE(dial());
}

// The agent held up (stopped by a signal) through the whole shake takes its moves all at once
// when it runs again, when the pointer has long come to rest: the dial still opens.
TEST_F(ShakeToPaste, AShakeMadeWhileTheAgentWasHeldUpStillOpensTheDial) {
    agent.addDownloads({"a.txt", "b.txt"});
    ASSERT_NO_FATAL_FAILURE(startAgentOverTarget());
    ASSERT_EQ(::kill(agent.pid(), SIGSTOP), 0);
    shakeWithTwoReversals();
    processEventsFor(200);
    ASSERT_EQ(::kill(agent.pid(), SIGCONT), 0);
    ASSERT_TRUE(waitForDial()) << "the moves taken late made no shake";
    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitForNoDial());
    EXPECT_TRUE(target->pastes().empty());
}

TEST_F(ShakeToPaste, EmptyDownloadsShowsTheAlert) {
    ASSERT_TRUE(agent.start(display));
    shakeWithTwoReversals();
    std::optional<X11Display::WindowInfo> alert;
    ASSERT_TRUE(
        processEventsUntil([&] { return (alert = display.shownWindowTitled("tavi", "Tavi")).has_value(); }, 3000));
    EXPECT_FALSE(dial());
    shots.push_back(display.screenshot());

    // The box must look exactly like one made with the expected texts, as the agent makes its
    // alerts: the same size, and the same pixels but for the focus and default-button cues.
    // It must not take the focus from the agent's alert (Qt 6.8 activates even a box shown off the
    // screen), and it goes before the Return meant for the alert.
    QMessageBox expected;
    expected.setAttribute(Qt::WA_DontShowOnScreen);
    expected.setAttribute(Qt::WA_ShowWithoutActivating);
    expected.setWindowTitle("Tavi");
    expected.setIcon(QMessageBox::Information);
    expected.setText("Downloads ว่าง / อ่านไม่ได้");
    expected.setInformativeText(
        "ถ้า Downloads มีไฟล์อยู่แต่ Tavi อ่านไม่เห็น ให้เปิด Full Disk Access ให้ Tavi "
        "(เมนู ✦ → เปิด Full Disk Access)");
    expected.setStandardButtons(QMessageBox::Ok);
    expected.show();
    processEventsFor(200);
    const QImage reference = expected.grab().toImage().convertToFormat(QImage::Format_RGB32);
    expected.hide();
    const QImage shown = display.capture(alert->id);
    shots.push_back(shown);
    ASSERT_EQ(shown.size(), reference.size());
    EXPECT_LT(differingShare(shown, reference), 0.02);

    xdotool({"key", "Return"});
    EXPECT_TRUE(processEventsUntil([&] { return !display.shownWindowTitled("tavi", "Tavi"); }, 3000));
    processEventsFor(300);
    EXPECT_TRUE(agent.isRunning()) << "closing the alert does not end the agent";
}

// The alert's modal loop still hears the pointer: shaking on while it is up stacks no second
// alert, and one Return leaves none.
TEST_F(ShakeToPaste, ShakingWhileTheAlertIsUpShowsNoSecondAlert) {
    ASSERT_TRUE(agent.start(display));
    auto alertsShown = [&] {
        int shown = 0;
        for (const auto& w : display.windowsOfClass("tavi")) shown += w.viewable && display.title(w.id) == "Tavi";
        return shown;
    };
    shakeWithTwoReversals();
    ASSERT_TRUE(processEventsUntil([&] { return alertsShown() == 1; }, 3000));

    for (int again = 0; again < 3; ++again) {
        processEventsFor(600);  // past the detector's cool-down
        shakeWithTwoReversals();
    }
    processEventsFor(1500);
    EXPECT_EQ(alertsShown(), 1);
    EXPECT_FALSE(dial());

    xdotool({"key", "Return"});
    EXPECT_TRUE(processEventsUntil([&] { return alertsShown() == 0; }, 3000));
    processEventsFor(500);
    EXPECT_EQ(alertsShown(), 0);
    EXPECT_TRUE(agent.isRunning());
}

}  // namespace
}  // namespace tavi::test
