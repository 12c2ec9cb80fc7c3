#include "files/FileGrabber.h"
#include "files/FileURL.h"
#include "platform/Platform.h"

namespace tavi::FileGrabber {

bool copyToPasteboard(const std::vector<std::filesystem::path>& files) {
    if (files.empty()) return false;
    Pasteboard& pasteboard = platform().pasteboard();
    pasteboard.clearContents();
    std::vector<PasteboardItem> items;
    items.reserve(files.size());
    for (const auto& file : files) {
        items.push_back({{{PasteboardType::FileURL, fileURL(file)}, {PasteboardType::PlainText, file.string()}}});
    }
    return pasteboard.writeObjects(items);
}

}  // namespace tavi::FileGrabber
