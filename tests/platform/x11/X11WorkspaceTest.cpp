/*
 * Checks which window the workspace reports as in front, whether it can bring that window back,
 * and when it stops counting an application as running, against real windows on an X11 desktop.
 * The tests put a window in front with xdotool, take a handle from the workspace, then change the
 * desktop and ask again. Window changes arrive asynchronously, so expected ones are polled for
 * while Qt events are processed.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "platform/qt/QtWorkspace.h"
#include "platform/x11/X11FrontWindow.h"
#include "platform/x11/X11Windows.h"
#include "support/DesktopTest.h"
#include "support/ExternalCommand.h"
#include "support/PasteTarget.h"

namespace tavi {
namespace {

class X11WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override { test::desktopPlatform(); }

    std::optional<std::uint64_t> active() { return windows()->activeWindow(); }
    static std::optional<X11Windows> windows() { return X11Windows::forApplication(); }
    // Gives the window up to 3 seconds to become active; a single check straight after a request
    // could still see the previous window.
    bool becomesActive(std::uint64_t id) {
        return test::processEventsUntil([&] { return active() == id; }, 3000);
    }

    QtWorkspace workspace{std::make_shared<X11FrontWindow>()};
};

TEST_F(X11WorkspaceTest, RemembersTheActiveWindowAndBringsItBack) {
    test::PasteTarget target;
    ASSERT_TRUE(target.started());
    const auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front);
    // A handle's id is the X11 window id held in 64 bits; X11 ids fit in 32, so the narrowing
    // loses nothing.
    EXPECT_TRUE(windows()->exists(static_cast<std::uint32_t>(front->id)));

    QWidget other;
    other.setWindowTitle("other");
    other.resize(200, 100);
    other.show();
    test::runCommand("xdotool", {"windowactivate", "--sync", QString::number(other.winId())});
    ASSERT_TRUE(becomesActive(other.winId()));
    EXPECT_EQ(workspace.frontmostApplication(), (ApplicationHandle{other.winId()}));

    workspace.activate(*front);
    EXPECT_TRUE(becomesActive(front->id));
}

TEST_F(X11WorkspaceTest, ActivatingAWindowThatHasGoneDoesNothing) {
    QWidget other;
    other.show();
    test::runCommand("xdotool", {"windowactivate", "--sync", QString::number(other.winId())});
    ASSERT_TRUE(becomesActive(other.winId()));
    std::optional<ApplicationHandle> gone;
    {
        test::PasteTarget target;
        ASSERT_TRUE(target.started());
        gone = workspace.frontmostApplication();
    }
    // Losing the target may leave any window or none active, so a known one is put in front before
    // the stale handle is tried.
    test::runCommand("xdotool", {"windowactivate", "--sync", QString::number(other.winId())});
    ASSERT_TRUE(becomesActive(other.winId()));
    ASSERT_FALSE(windows()->exists(static_cast<std::uint32_t>(gone->id)));
    workspace.activate(*gone);
    // No change is expected, so there is nothing to poll for; the fixed wait gives a wrong
    // activation time to show.
    test::processEventsFor(300);
    EXPECT_EQ(active(), other.winId());
}

TEST_F(X11WorkspaceTest, AnApplicationRunsUntilItsWindowIsClosedOrWithdrawn) {
    std::optional<ApplicationHandle> closed;
    {
        test::PasteTarget target;
        ASSERT_TRUE(target.started());
        closed = workspace.frontmostApplication();
        ASSERT_TRUE(closed);
        EXPECT_TRUE(workspace.isRunning(*closed));
    }
    EXPECT_TRUE(test::processEventsUntil([&] { return !workspace.isRunning(*closed); }, 3000));

    // A hidden window still exists, but the window manager no longer offers it keys.
    QWidget hidden;
    hidden.setWindowTitle("hidden");
    hidden.resize(200, 100);
    hidden.show();
    test::runCommand("xdotool", {"windowactivate", "--sync", QString::number(hidden.winId())});
    ASSERT_TRUE(becomesActive(hidden.winId()));
    const auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_TRUE(workspace.isRunning(*front));
    hidden.hide();
    EXPECT_TRUE(test::processEventsUntil([&] { return !workspace.isRunning(*front); }, 3000));
    // Still existing here shows that isRunning turned false because the window was withdrawn, not
    // because it was destroyed.
    EXPECT_TRUE(windows()->exists(static_cast<std::uint32_t>(front->id)));
}

TEST_F(X11WorkspaceTest, GivesEveryFileAnIcon) {
    // Neither path needs to exist, so an icon has to be found without reading the file, even with
    // no extension to go by.
    EXPECT_FALSE(workspace.iconForFile("/nowhere/report.pdf").isEmpty());
    EXPECT_FALSE(workspace.iconForFile("/nowhere/no-extension").isEmpty());
}

}  // namespace
}  // namespace tavi
