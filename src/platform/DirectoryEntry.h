#pragma once

#include <filesystem>
#include <optional>

#include "platform/Clock.h"

namespace tavi {

// Wall-clock seconds since the Unix epoch, as file dates are kept.
using FileDate = double;

// One entry of a directory listing with its prefetched resource values; each may be absent.
struct DirectoryEntry {
    std::filesystem::path path;
    std::optional<FileDate> addedToDirectoryDate;
    std::optional<FileDate> contentModificationDate;
    std::optional<bool> isRegularFile;
    std::optional<bool> isHidden;
};

}  // namespace tavi
