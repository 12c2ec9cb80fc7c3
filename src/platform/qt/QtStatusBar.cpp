/*
 * Builds each status item with the bar's tray-look factory and menu pointer source.
 */
#include "platform/qt/QtStatusBar.h"

#include "platform/qt/QtTrayStatusItem.h"

namespace tavi {

std::unique_ptr<StatusItem> QtStatusBar::createStatusItem() {
    return std::make_unique<QtTrayStatusItem>(embeddingTray_, menuPointer_);
}

}  // namespace tavi
