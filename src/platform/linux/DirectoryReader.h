#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/Files.h"

namespace tavi {

// Lists one folder: a single pass over the directory on the calling thread, and one metadata
// call per entry, shared with helper threads once the folder is large enough for them to pay.
class DirectoryReader {
public:
    // The entries in the directory's own order, without names starting with "."; nothing when
    // the folder cannot be opened as a directory.
    static std::optional<std::vector<DirectoryEntry>> list(const std::filesystem::path& folder);
};

}  // namespace tavi
