#include "platform/qt/QtPasteboard.h"

namespace tavi {

void QtPasteboard::clearContents() {}
bool QtPasteboard::writeObjects(const std::vector<PasteboardItem>&) { return false; }

}  // namespace tavi
