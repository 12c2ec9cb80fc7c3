#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <vector>

#include "files/FileList.h"
#include "platform/Drawing.h"

namespace tavi {

// The source folders and their newest files: listing, thumbnails and the clipboard.
namespace FileGrabber {

// The source folder chosen by the "sourceFolder" setting (exactly 1 is Desktop, anything else
// Downloads); always a path, never checked for existence.
std::filesystem::path folderURL();

// The `count` newest regular, visible, finished files of the source folder, oldest first;
// nothing for a count of 0 or less, or a folder that cannot be listed.
FileList recentFiles(std::int64_t count);

// Thumbnails of the `count` newest files, newest first, handed to `completion` once on the main
// queue (at once, before returning, when there are none).
void loadThumbnails(std::int64_t count, double px, std::function<void(std::vector<Image>)> completion);
// The same for files already listed by recentFiles (oldest first), so a caller that has just
// listed the folder does not list it again. Once `stop` is requested the work not yet begun is
// dropped: the completion still runs, with empty images for what was dropped.
void loadThumbnails(std::vector<std::filesystem::path> files, double px,
                    std::function<void(std::vector<Image>)> completion, std::stop_token stop);

// Puts one item per file on the general pasteboard (its file URL and plain path); false for an
// empty list, which leaves the pasteboard alone, or a refused write.
bool copyToPasteboard(const std::vector<std::filesystem::path>& files);
// The same offer as the primary selection.
bool copyToPrimarySelection(const std::vector<std::filesystem::path>& files);

}  // namespace FileGrabber
}  // namespace tavi
