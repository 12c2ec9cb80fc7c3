/*
 * Measures text by arithmetic alone and answers questions about the recorded operations. The
 * queries scan `operations` in drawing order and leave it unchanged.
 */
#include "platform/sim/RecordingCanvas.h"

#include <algorithm>

namespace tavi {

Size RecordingCanvas::textSize(const std::string& text, const TextStyle& style) {
    // UTF-8 continuation bytes look like 10xxxxxx, so a two-byte "é" counts once.
    const auto isLeadByte = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    const auto characters = static_cast<double>(std::ranges::count_if(text, isLeadByte));
    const double size = style.font.size;
    // At size 10 with kern 1, three characters measure 3 * (6 + 1) = 21 wide and 12 high.
    return {characters * (0.6 * size + style.kern.value_or(0)), 1.2 * size};
}

Point RecordingCanvas::centre(const Text& run) {
    const Size size = textSize(run.text, run.style);
    return {run.origin.x + size.width / 2, run.origin.y + size.height / 2};
}

std::vector<std::string> RecordingCanvas::texts() const {
    std::vector<std::string> found;
    for (const auto& run : all<Text>()) found.push_back(run.text);
    return found;
}

// The result points into `operations`, so recording another operation may leave it dangling.
const RecordingCanvas::Text* RecordingCanvas::findText(const std::string& text) const {
    for (const auto& operation : operations) {
        if (auto* run = std::get_if<Text>(&operation); run && run->text == text) return run;
    }
    return nullptr;
}

bool RecordingCanvas::statesBalanced() const {
    int depth = 0;
    for (const auto& operation : operations) {
        if (std::holds_alternative<SaveState>(operation)) ++depth;
        // Fails at the first unmatched restore: a restore followed by a save would otherwise end
        // at depth 0.
        if (std::holds_alternative<RestoreState>(operation) && --depth < 0) return false;
    }
    return depth == 0;
}

}  // namespace tavi
