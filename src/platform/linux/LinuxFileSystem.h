#pragma once

#include "platform/Files.h"

namespace tavi {

// The Linux backend: freedesktop and Linux code without a toolkit, shared by every session.
// Implemented:
//  - the file system (this class): the XDG user dirs (UserDirs), ".hidden" files (HiddenList),
//    listings with parallel metadata calls (DirectoryReader);
//  - the settings file (SettingsFile) over the safe small-file reader (SmallFile);
//  - each terminal's paste shortcut by window class (PasteShortcuts), the worker threads
//    (WorkerThreads), a pointer stream paced as a 125 Hz mouse's (PointerSampler);
//  - formats/: readers of outside formats (clipboard bodies, JPEG layout, PNG text chunks, INI).
// Missing:
//  - haptics: Linux desktops have no haptic service (LinuxHaptics does nothing);
//  - anything that needs a display: the other backends.
//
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
