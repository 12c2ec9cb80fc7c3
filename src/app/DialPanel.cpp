#include "app/DialPanel.h"

#include "platform/Platform.h"

namespace tavi {

// The default options describe exactly this overlay: floating at the pop-up-menu level, clear
// and non-opaque with a shadow, shown on every workspace, able to become key but never main.
DialPanel::DialPanel(Rect contentRect) : window_(platform().windowing().createPanel(contentRect, PanelOptions{})) {}

}  // namespace tavi
