#include "app/DialPanel.h"

#include "platform/Platform.h"

namespace tavi {

// The default options describe exactly this overlay: floating, clear and non-opaque, able to
// become key.
DialPanel::DialPanel(Rect contentRect) : window_(platform().windowing().createPanel(contentRect, PanelOptions{})) {}

}  // namespace tavi
