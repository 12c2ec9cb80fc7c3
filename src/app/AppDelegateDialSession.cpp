#include "app/AppDelegate.h"

namespace tavi {

void AppDelegate::showDial() {}

}  // namespace tavi
