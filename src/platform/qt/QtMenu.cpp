#include "platform/qt/QtMenu.h"

#include <QWidgetAction>

#include "platform/qt/QtViewHost.h"

namespace tavi {
namespace {

// Like a native menu, only an item that is on shows an indicator.
void showState(QAction& action, const MenuItem& item) {
    const bool on = item.state() == ControlState::On;
    action.setCheckable(on);
    action.setChecked(on);
}

}  // namespace

QtMenu::QtMenu(std::shared_ptr<Menu> model, QWidget* parent) : QMenu(parent), model_(std::move(model)) {
    for (const auto& item : model_->items()) addModelItem(item);
    connect(this, &QMenu::aboutToShow, this, [this] {
        if (model_->willOpen) model_->willOpen();
    });
}

// The model may outlive this menu; its items must stop reporting to our actions.
QtMenu::~QtMenu() {
    for (const auto& item : model_->items()) item->changed = nullptr;
}

void QtMenu::addModelItem(const std::shared_ptr<MenuItem>& item) {
    if (item->isSeparator) {
        addSeparator();
        return;
    }
    if (item->view) {
        auto* row = new QWidgetAction(this);
        row->setDefaultWidget(new QtViewHost(item->view));
        // A drawn row does nothing: disabled, the keyboard passes over it (Down from the top
        // reaches the first item). Its view stays enabled, so it keeps the active colours.
        row->setEnabled(false);
        row->defaultWidget()->setEnabled(true);
        addAction(row);
        return;
    }
    if (item->submenu) {
        auto* submenu = new QtMenu(item->submenu, this);
        submenu->setTitle(QString::fromStdString(item->title));
        addMenu(submenu);
        return;
    }

    QAction* action = addAction(QString::fromStdString(item->title));
    if (!item->keyEquivalent.empty())
        action->setShortcut(
            QKeySequence(QStringLiteral("Ctrl+") + QString::fromStdString(item->keyEquivalent).toUpper()));
    showState(*action, *item);
    MenuItem* raw = item.get();
    item->changed = [action, raw] { showState(*action, *raw); };
    connect(action, &QAction::triggered, this, [raw] {
        if (raw->action) raw->action(*raw);
    });
}

}  // namespace tavi
