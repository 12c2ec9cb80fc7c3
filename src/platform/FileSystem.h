#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/DirectoryEntry.h"
#include "platform/StandardDirectory.h"

namespace tavi {

// Read-only file services: where the user's folders are, and what a folder holds.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The user's configured folders of that kind, best first; empty when none is configured.
    virtual std::vector<std::filesystem::path> standardDirectories(StandardDirectory which) const = 0;
    virtual std::filesystem::path homeDirectory() const = 0;
    // The immediate entries of `folder`, skipping hidden ones, with their resource values;
    // nothing when the folder cannot be listed.
    virtual std::optional<std::vector<DirectoryEntry>> listDirectory(const std::filesystem::path& folder) const = 0;
};

}  // namespace tavi
