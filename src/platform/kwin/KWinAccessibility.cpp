#include "platform/kwin/KWinAccessibility.h"

#include "platform/kwin/KWinScript.h"

namespace tavi {
namespace {

// The script's first call comes a moment after KWin was asked to start it.
constexpr int firstReportTimeoutMs = 2000;

// "cannot write …" as the alert's sentence.
std::string sentence(QString text) {
    if (text.isEmpty()) return {};
    text[0] = text[0].toUpper();
    if (!text.endsWith('.')) text += '.';
    return text.toStdString();
}

}  // namespace

bool KWinAccessibility::isProcessTrusted(bool) {
    if (!script_->load()) reason_ = sentence(script_->problem());
    else if (!script_->hasReported(firstReportTimeoutMs))
        reason_ = "KWin started Tavi's script, but the script has not called the agent.";
    else if (!inputReady_ || !inputReady_())
        reason_ =
            "KWin offers this program no fake input or no data control: it offers fake input only to the "
            "program that Tavi's installed desktop entry names.";
    else reason_.clear();
    return reason_.empty();
}

}  // namespace tavi
