#include "platform/qt/QtWindowing.h"

namespace tavi {

std::unique_ptr<Panel> QtWindowing::createPanel(Rect, const PanelOptions&) { return nullptr; }

}  // namespace tavi
