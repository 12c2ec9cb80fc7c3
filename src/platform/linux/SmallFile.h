#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/FileDescriptor.h"

namespace tavi {

// A regular file open for reading, and what fstat said of it then.
struct RegularFile {
    FileDescriptor descriptor;
    struct stat info;
};

// Opens `path`, taken relative to the open folder `directory` (or AT_FDCWD), only if it is a
// regular file or symlinks lead to one. A fifo, device, socket or folder in its place is never
// opened, so it can neither block the caller nor wake a driver; nothing is opened at all then.
std::optional<RegularFile> openRegularFile(int directory, const std::filesystem::path& path);

// The contents of a small regular file (at most 1 MiB) as openRegularFile finds it; nothing for
// anything else, a bigger file included.
std::optional<std::string> readSmallRegularFile(int directory, const std::filesystem::path& path);

// Replaces the small regular file at `path` with `edit` of its contents: atomically, through a
// new file beside the real one (so a symlink to it stays a symlink), keeping its permissions. When
// nothing is there, not even a dangling link, the file and its folder are made, `edit` given "".
// Nothing is touched when the real file is not a small regular file; the result then says why.
// Editors in any process take turns: each holds an advisory lock (flock) on lockFileFor(the real
// file) from its read to its rename, so that two editing at once both keep their change. One that
// cannot lock within 3 s touches nothing and says so.
std::optional<std::string> editSmallRegularFile(const std::filesystem::path& path,
                                                const std::function<std::string(std::string_view)>& edit);

// The lock file of edits to `file`: a hidden empty file beside it, ".NAME.lock" (not Qt's
// "NAME.lock", whose lock files are removed as stale by QSettings when they hold no process id).
std::filesystem::path lockFileFor(const std::filesystem::path& file);

}  // namespace tavi
