/*
 * Offers files to the clipboard or the primary selection through one shared routine, so both carry
 * identical items.
 */
#include "files/FileGrabber.h"
#include "files/FileURL.h"
#include "platform/Platform.h"

namespace tavi::FileGrabber {
namespace {

bool copyTo(Pasteboard& pasteboard, const std::vector<std::filesystem::path>& files) {
    // Must come before clearContents(), or an empty list would wipe what the user had copied.
    if (files.empty()) return false;
    pasteboard.clearContents();
    std::vector<PasteboardItem> items;
    items.reserve(files.size());
    for (const auto& file : files) {
        items.push_back({{{PasteboardType::FileURL, fileURL(file)}, {PasteboardType::PlainText, file.string()}}});
    }
    // The old contents were cleared above, and a refused write doesn't restore them.
    return pasteboard.writeObjects(items);
}

}  // namespace

bool copyToPasteboard(const std::vector<std::filesystem::path>& files) {
    return copyTo(platform().pasteboard(), files);
}

bool copyToPrimarySelection(const std::vector<std::filesystem::path>& files) {
    return copyTo(platform().primarySelection(), files);
}

}  // namespace tavi::FileGrabber
