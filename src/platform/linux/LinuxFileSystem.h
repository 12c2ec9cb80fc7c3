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
};

}  // namespace tavi
