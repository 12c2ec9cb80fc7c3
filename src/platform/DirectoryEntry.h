#pragma once

#include <optional>
#include <string>

#include "platform/Clock.h"

namespace tavi {

// Wall-clock seconds since the Unix epoch, as file dates are kept.
using FileDate = double;

// One entry of a directory listing with its prefetched resource values; each may be absent. The
// listing holds names rather than paths: a folder of 100,000 entries would otherwise build (and
// free) 100,000 paths for the few that a caller keeps.
struct DirectoryEntry {
    std::string name;  // within the listed folder
    std::optional<FileDate> addedToDirectoryDate;
    std::optional<FileDate> contentModificationDate;
    std::optional<bool> isRegularFile;
    std::optional<bool> isHidden;
};

}  // namespace tavi
