/*
 * Cuts the text at newlines into a set, so a repeated name is kept once.
 */
#include "platform/linux/HiddenList.h"

namespace tavi {

std::unordered_set<std::string> parseHiddenList(std::string_view hiddenFileText) {
    std::unordered_set<std::string> names;
    while (!hiddenFileText.empty()) {
        const auto end = hiddenFileText.find('\n');
        const auto line = hiddenFileText.substr(0, end);
        if (!line.empty()) names.emplace(line);
        // Without a final newline the rest becomes empty, which ends the loop.
        hiddenFileText = end == std::string_view::npos ? std::string_view{} : hiddenFileText.substr(end + 1);
    }
    return names;
}

}  // namespace tavi
