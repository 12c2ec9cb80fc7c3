/*
 * Answers from the display's record and test support, ignoring the prompt argument.
 */
#include "platform/x11/X11Accessibility.h"

#include "platform/x11/X11PointerStream.h"

namespace tavi {

bool X11Accessibility::isProcessTrusted(bool) { return X11PointerStream::displayAllowsRecordAndTest(); }

}  // namespace tavi
