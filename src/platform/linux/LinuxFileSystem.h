#pragma once

#include "platform/Files.h"

namespace tavi {

// The user's folders from the XDG user dirs, and listings read with one pass of the directory
// and one metadata call per entry (in parallel for large folders). Never writes anything.
class LinuxFileSystem : public FileSystem {
public:
    std::vector<std::filesystem::path> standardDirectories(StandardDirectory which) const override;
    std::filesystem::path homeDirectory() const override;
    // Names starting with "." are skipped; a name listed in the folder's ".hidden" file is
    // hidden. Dates: added to the folder is the inode change time, content modification mtime.
    std::optional<std::vector<DirectoryEntry>> listDirectory(const std::filesystem::path& folder) const override;
    // Reads as it goes, a few thousand entries ahead at most; a large listing gives the memory it
    // freed back to the system when it ends.
    bool visitDirectory(const std::filesystem::path& folder,
                        const std::function<void(std::span<DirectoryEntry>)>& take) const override;
};

}  // namespace tavi
