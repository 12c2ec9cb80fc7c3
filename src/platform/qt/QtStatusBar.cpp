#include "platform/qt/QtStatusBar.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace tavi {
namespace {

class TrayStatusItem : public StatusItem {
public:
    TrayStatusItem() { tray_.show(); }
    bool hasButton() const override { return true; }
    void setTitle(const std::string&, const Font&) override {}
    void setToolTip(const std::string& toolTip) override { tray_.setToolTip(QString::fromStdString(toolTip)); }
    void setMenu(std::shared_ptr<Menu> menu) override {
        model_ = std::move(menu);
        qmenu_.clear();
        for (const auto& item : model_->items()) {
            if (item->isSeparator) {
                qmenu_.addSeparator();
                continue;
            }
            QAction* action = qmenu_.addAction(QString::fromStdString(item->title));
            MenuItem* raw = item.get();
            QObject::connect(action, &QAction::triggered, [raw] {
                if (raw->action) raw->action(*raw);
            });
        }
        tray_.setContextMenu(&qmenu_);
    }

private:
    QSystemTrayIcon tray_;
    QMenu qmenu_;
    std::shared_ptr<Menu> model_;
};

}  // namespace

std::unique_ptr<StatusItem> QtStatusBar::createStatusItem() { return std::make_unique<TrayStatusItem>(); }

}  // namespace tavi
