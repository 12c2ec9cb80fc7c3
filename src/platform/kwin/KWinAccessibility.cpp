#include "platform/kwin/KWinAccessibility.h"

#include "platform/kwin/KWinScript.h"

namespace tavi {
namespace {

// The script's first call comes a moment after KWin was asked to start it.
constexpr int firstReportTimeoutMs = 2000;

}  // namespace

bool KWinAccessibility::isProcessTrusted(bool) {
    return script_->load() && script_->hasReported(firstReportTimeoutMs) && inputReady_ && inputReady_();
}

}  // namespace tavi
