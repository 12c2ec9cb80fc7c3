/*
 * Builds one menu model, wraps it in a QtMenu and checks the resulting Qt actions: their order,
 * texts, check marks, drawing and keyboard behaviour. Changes travel both ways, since setState on
 * an item must reach its QAction, and triggering a QAction must call the item's action. The
 * fixture owns the model and its items, while each test creates and destroys its own QtMenu around
 * them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidgetAction>

#include "app/MenuHeaderView.h"
#include "platform/qt/QtMenu.h"
#include "platform/qt/QtViewHost.h"
#include "support/DesktopTest.h"

namespace tavi {
namespace {

class QtMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::desktopPlatform();
        header->view = std::make_shared<MenuHeaderView>();
        model->addItem(header);
        model->addItem(MenuItem::separator());
        // Records the sender's address, so a test can tell exactly which item was reported, not
        // merely that some action ran.
        test->action = [this](MenuItem& sender) { chosen.push_back(&sender); };
        model->addItem(test);
        for (auto& entry : {first, second}) {
            entry->action = [this](MenuItem& sender) { chosen.push_back(&sender); };
            sub->addItem(entry);
        }
        // Only the first entry starts out On; the second keeps its default state, which gives the
        // rendering test one entry of each kind.
        first->setState(ControlState::On);
        folder->submenu = sub;
        model->addItem(folder);
        model->willOpen = [this] { ++openings; };
    }

    std::shared_ptr<Menu> model = std::make_shared<Menu>();
    std::shared_ptr<Menu> sub = std::make_shared<Menu>();
    std::shared_ptr<MenuItem> header = std::make_shared<MenuItem>();
    std::shared_ptr<MenuItem> test = std::make_shared<MenuItem>("เทสเปิด dial เดี๋ยวนี้", "y");
    std::shared_ptr<MenuItem> folder = std::make_shared<MenuItem>("โฟลเดอร์ต้นทาง");
    std::shared_ptr<MenuItem> first = std::make_shared<MenuItem>("Downloads");
    std::shared_ptr<MenuItem> second = std::make_shared<MenuItem>("Desktop");
    // Raw pointers compared by identity; the shared pointers above keep the items alive for as
    // long as the fixture.
    std::vector<MenuItem*> chosen;
    int openings = 0;
};

TEST_F(QtMenuTest, RendersTheModelInOrder) {
    QtMenu menu(model);
    const auto actions = menu.actions();
    // Header, separator, plain item and folder, at indices 0 to 3; the other tests rely on these
    // positions.
    ASSERT_EQ(actions.size(), 4);

    auto* row = qobject_cast<QWidgetAction*>(actions[0]);
    ASSERT_NE(row, nullptr);
    auto* host = dynamic_cast<QtViewHost*>(row->defaultWidget());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->view(), header->view.get());
    EXPECT_EQ(host->sizeHint(), QSize(250, 50));

    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text().toStdString(), "เทสเปิด dial เดี๋ยวนี้");
    // The item was given only the key "y"; the Ctrl modifier comes from the rendering.
    EXPECT_EQ(actions[2]->shortcut(), QKeySequence("Ctrl+Y"));
    EXPECT_FALSE(actions[2]->isCheckable());

    ASSERT_NE(actions[3]->menu(), nullptr);
    EXPECT_EQ(actions[3]->text().toStdString(), "โฟลเดอร์ต้นทาง");
    const auto entries = actions[3]->menu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0]->isChecked());
    EXPECT_FALSE(entries[1]->isCheckable()) << "an item that is off shows no indicator";
}

TEST_F(QtMenuTest, CheckMarksFollowTheItemsState) {
    QtMenu menu(model);
    // Fetched before the states change, so the checks below show that the existing actions are
    // updated in place.
    const auto entries = menu.actions()[3]->menu()->actions();
    first->setState(ControlState::Off);
    second->setState(ControlState::On);
    EXPECT_FALSE(entries[0]->isChecked());
    EXPECT_TRUE(entries[1]->isChecked());
}

TEST_F(QtMenuTest, ChoosingCallsTheItemsActionWithItself) {
    QtMenu menu(model);
    menu.actions()[2]->trigger();
    menu.actions()[3]->menu()->actions()[1]->trigger();
    EXPECT_EQ(chosen, (std::vector<MenuItem*>{test.get(), second.get()}));
}

TEST_F(QtMenuTest, TheModelIsToldBeforeEveryShowing) {
    QtMenu menu(model);
    // Two rounds tell a notice on each showing from one that is sent only the first time.
    for (int i = 0; i < 2; ++i) {
        menu.popup(QPoint(100, 100));
        test::processEventsFor(100);
        menu.hide();
    }
    EXPECT_EQ(openings, 2);
}

TEST_F(QtMenuTest, TheHeaderRowIsDrawnWithItsDot) {
    QtMenu menu(model);
    menu.popup(QPoint(100, 100));
    test::processEventsFor(200);
    auto* row = qobject_cast<QWidgetAction*>(menu.actions()[0]);
    // Grabbing renders the widget itself into an image, so the result does not depend on what else
    // is on the screen.
    const QImage drawn = row->defaultWidget()->grab().toImage();
    menu.hide();
    ASSERT_GE(drawn.width(), 250);
    // The dot: 10 points wide, 14 from the right edge, its bottom 26 above the row's bottom.
    const QColor dot = drawn.pixelColor(drawn.width() - 19, drawn.height() - 31);
    // The sampled pixel is the middle of the dot: 14 + 5 = 19 from the right edge and 26 + 5 = 31
    // from the bottom. Staying off the rim keeps antialiasing out of the colour, and the ranges
    // leave room for small rendering differences.
    EXPECT_GT(dot.red(), 230);
    EXPECT_NEAR(dot.green(), 84, 20);
    EXPECT_LT(dot.blue(), 30);
}

TEST_F(QtMenuTest, TheKeyboardPassesOverTheHeaderRow) {
    QtMenu menu(model);
    menu.popup(QPoint(100, 100));
    test::processEventsFor(200);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&menu, &down);
    // Index 2, because both the header row at 0 and the separator at 1 are passed over.
    EXPECT_EQ(menu.activeAction(), menu.actions()[2]) << "the first Down reaches the first item";
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(&menu, &up);
    EXPECT_NE(menu.activeAction(), menu.actions()[0]) << "Up goes round past the header";
    // The row has to be skipped without disabling its widget.
    EXPECT_TRUE(qobject_cast<QWidgetAction*>(menu.actions()[0])->defaultWidget()->isEnabled());
    menu.hide();
}

TEST_F(QtMenuTest, ItemsStopReportingToAMenuThatIsGone) {
    { QtMenu menu(model); }
    // The menu is destroyed at the end of the block above while the items live on. A callback left
    // in an item would still refer to the dead menu, so it must be empty both for a submenu entry
    // and for a top-level item.
    EXPECT_FALSE(first->changed);
    EXPECT_FALSE(test->changed);
}

}  // namespace
}  // namespace tavi
