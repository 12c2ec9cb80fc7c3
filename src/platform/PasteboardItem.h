#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tavi {

enum class PasteboardType {
    FileURL,    // a percent-encoded file URL
    PlainText,  // UTF-8 text (for a file: its plain path)
};

// One item on the pasteboard: its representations, each a typed string.
struct PasteboardItem {
    std::vector<std::pair<PasteboardType, std::string>> representations;
    friend bool operator==(const PasteboardItem&, const PasteboardItem&) = default;
};

}  // namespace tavi
