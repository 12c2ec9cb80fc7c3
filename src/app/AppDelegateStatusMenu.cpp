#include "app/AppDelegate.h"

#include "platform/Platform.h"

namespace tavi {

void AppDelegate::setupStatusItem() {
    auto item = platform().statusBar().createStatusItem();
    if (item->hasButton()) {
        item->setTitle("t.", Font::monospaced(15, FontWeight::Bold));
        item->setToolTip("Tavi — shake to grab recent files");
    }
    auto menu = std::make_shared<Menu>();
    auto quit = std::make_shared<MenuItem>("Quit Tavi", "q");
    quit->action = [](MenuItem&) { platform().application().terminate(); };
    menu->addItem(quit);
    item->setMenu(menu);
    statusItem = std::move(item);
}

}  // namespace tavi
