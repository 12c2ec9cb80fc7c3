#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Drawing.h"
#include "platform/Geometry.h"

// Read-only file services and file thumbnails.

namespace tavi {

enum class StandardDirectory { Downloads, Desktop };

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
    // The same entries in the same order, handed to `take` a stretch at a time (it may move out
    // what it keeps); false when the folder cannot be listed. A service that reads as it goes
    // holds only a stretch at once, so a caller keeping a few entries never holds the folder.
    virtual bool visitDirectory(const std::filesystem::path& folder,
                                const std::function<void(std::span<DirectoryEntry>)>& take) const {
        auto entries = listDirectory(folder);
        if (!entries) return false;
        take(*entries);
        return true;
    }
};

// Asks for the best representation of a file at `size` points and `scale` pixels per point.
// Once `stop` is requested nobody wants the answer any more.
struct ThumbnailRequest {
    std::filesystem::path file;
    Size size;
    double scale = 2.0;
    std::stop_token stop;
};

class ThumbnailGenerator {
public:
    virtual ~ThumbnailGenerator() = default;
    // Calls `handler` once, on a worker thread, with the best image or nothing; with nothing, and
    // without reading the file, when the request's stop comes before its work begins.
    virtual void generateBestRepresentation(const ThumbnailRequest& request,
                                            std::function<void(std::optional<Image>)> handler) = 0;
};

}  // namespace tavi
