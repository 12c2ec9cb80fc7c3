#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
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
    // The same entries, in the same order, handed to `take` a stretch at a time as they are read,
    // on the calling thread; what `take` leaves in them is dropped after it returns, so a caller
    // that keeps little holds little, however large the folder. False when it cannot be opened.
    static bool visit(const std::filesystem::path& folder, const std::function<void(std::span<DirectoryEntry>)>& take);
};

}  // namespace tavi
