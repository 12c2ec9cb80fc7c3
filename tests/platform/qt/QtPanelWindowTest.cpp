/*
 * Shows a real panel on the X display and drives it with xdotool, so that pointer and key events
 * take the full route from the X server through Qt to the view. RecordingView stores what arrives
 * in its own coordinates, and panelWindow finds the Qt widget behind the panel for checks that the
 * Panel interface does not offer. The fixture's show() has to come first in each test, and events
 * must be pumped before the effects of a command can be seen.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "platform/Windowing.h"
#include "platform/qt/QtWindowing.h"
#include "platform/x11/X11WindowSystem.h"
#include "platform/x11/X11Windows.h"
#include "support/DesktopTest.h"
#include "support/ExternalCommand.h"

namespace tavi {
namespace {

// A view that keeps what reaches it, in its own coordinates.
class RecordingView : public View {
public:
    RecordingView() : View({0, 0, 320, 320}) {}
    void draw(Canvas&) override { ++draws; }
    void mouseMoved(const Event& e) override { moves.push_back(e.location); }
    void mouseExited(const Event&) override { ++exits; }
    void mouseDown(const Event& e) override {
        downs.push_back(e.location);
        // Called after the event has been recorded, because the callback may release the panel and
        // with it this view.
        if (onDown) onDown();
    }
    void keyDown(const Event& e) override { keys.push_back(e.charactersIgnoringModifiers); }
    bool acceptsFirstResponder() const override { return true; }

    int draws = 0;
    int exits = 0;
    std::vector<Point> moves;
    std::vector<Point> downs;
    std::vector<std::string> keys;
    std::function<void()> onDown;
};

// Recognises the panel by the flag for windows that bypass the window manager, and gives null when
// no such window is visible.
QWidget* panelWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->windowFlags() & Qt::X11BypassWindowManagerHint)) return w;
    return nullptr;
}

void xdotool(const QStringList& arguments) { test::runCommand("xdotool", arguments); }

class QtPanelWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::desktopPlatform();
        view = std::make_shared<RecordingView>();
    }
    void TearDown() override {
        // The panel goes first, then events are pumped so that its window has time to vanish
        // before the next test looks for one.
        panel.reset();
        test::processEventsFor(50);
    }

    // A dial-like panel centred on (600, 400) of the 1280 x 800 screen, shown and given its view.
    void show() {
        panel = QtWindowing(test::desktopPlatform().eventMonitors(), windowSystem)
                    .createPanel({440, 240, 320, 320}, PanelOptions{});
        panel->setContentView(view);
        panel->makeKeyAndOrderFront();
        panel->makeFirstResponder(*view);
        ASSERT_TRUE(test::processEventsUntil([] { return panelWindow() != nullptr; }, 2000));
        test::processEventsFor(200);
    }

    std::shared_ptr<RecordingView> view;
    // Declared before panel and so destroyed after it, since the panel is created with this window
    // system.
    X11WindowSystem windowSystem;
    std::unique_ptr<Panel> panel;
};

TEST_F(QtPanelWindowTest, IsAFramelessTranslucentOverrideRedirectWindowAtTheCoreRectangle) {
    show();
    QWidget* window = panelWindow();
    // The core measures y from the bottom and Qt from the top: 800 - 240 - 320 = 240.
    EXPECT_EQ(window->geometry(), QRect(440, 800 - 240 - 320, 320, 320));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(panel->frame(), (Rect{440, 240, 320, 320}));
    EXPECT_GT(view->draws, 0);
    auto windows = X11Windows::forApplication();
    ASSERT_TRUE(windows);
    // Compares two yes-or-no answers: the mask must be empty exactly when a compositor is running.
    EXPECT_EQ(windows->compositorRunning(), window->mask().isEmpty()) << "shaped only without a compositor";
}

TEST_F(QtPanelWindowTest, PointerAndKeysReachTheViewInItsCoordinates) {
    show();
    xdotool({"mousemove", "450", "260"});  // 10 right of the left edge, 20 below the top
    ASSERT_TRUE(test::processEventsUntil([&] { return !view->moves.empty(); }, 2000));
    // 450 - 440 = 10 across; the panel's top is at 240 on the screen, so 260 is 20 below it, or
    // 320 - 20 = 300 from the bottom of the view.
    EXPECT_EQ(view->moves.back(), (Point{10, 300}));

    xdotool({"click", "1"});
    ASSERT_TRUE(test::processEventsUntil([&] { return !view->downs.empty(); }, 2000));
    EXPECT_EQ(view->downs.back(), (Point{10, 300}));

    // No window is named, so the key goes to whichever has the keyboard focus, which must be the
    // panel.
    xdotool({"key", "5"});
    ASSERT_TRUE(test::processEventsUntil([&] { return !view->keys.empty(); }, 2000));
    EXPECT_EQ(view->keys.back(), "5");

    xdotool({"mousemove", "100", "100"});
    EXPECT_TRUE(test::processEventsUntil([&] { return view->exits > 0; }, 2000));
    EXPECT_NE(panelWindow(), nullptr) << "an outside pointer does not close the panel";
}

TEST_F(QtPanelWindowTest, StaysUntilOrderedOutAndReportsAForeignHideAsLeaving) {
    show();
    QWidget* window = panelWindow();
    window->close();
    test::processEventsFor(100);
    // A close request from outside the Panel interface must leave the window showing.
    EXPECT_TRUE(window->isVisible());

    // Hides the widget behind the panel's back. The exit is expected at once, before any events
    // are pumped.
    window->hide();
    EXPECT_EQ(view->exits, 1);

    show();
    // The new panel reuses the same view, whose count already includes the hide above, so only a
    // change from here on matters.
    const int exits = view->exits;
    panel->orderOut();
    test::processEventsFor(100);
    EXPECT_EQ(panelWindow(), nullptr);
    EXPECT_EQ(view->exits, exits) << "ordering out is not leaving";
}

TEST_F(QtPanelWindowTest, MayBeReleasedFromItsOwnViewsEvent) {
    show();
    std::weak_ptr<RecordingView> weak = view;
    // Set while the fixture still holds the view. After the reset below, this test keeps only the
    // weak pointer, so its expiry shows that the panel let go of the view as well.
    view->onDown = [this] { panel.reset(); };
    view.reset();
    // (600, 400) is the centre of the panel. The click destroys the panel while its own view is
    // still handling the event.
    xdotool({"mousemove", "600", "400", "click", "1"});
    EXPECT_TRUE(test::processEventsUntil([&] { return weak.expired(); }, 2000));
    EXPECT_EQ(panelWindow(), nullptr);
}

}  // namespace
}  // namespace tavi
