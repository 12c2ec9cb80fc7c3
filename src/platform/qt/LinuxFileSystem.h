/*
 * Declares the file-system backend that finds the desktop, download and home folders through Qt
 * and offers no directory listing.
 */
#pragma once

#include "platform/FileSystem.h"

namespace tavi {

class LinuxFileSystem : public FileSystem {
public:
    std::vector<std::filesystem::path> standardDirectories(StandardDirectory which) const override;
    std::filesystem::path homeDirectory() const override;
    std::optional<std::vector<DirectoryEntry>> listDirectory(const std::filesystem::path& folder) const override;
};

}  // namespace tavi
