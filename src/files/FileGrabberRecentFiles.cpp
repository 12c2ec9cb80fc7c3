#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>

#include "files/FileGrabber.h"
#include "files/SourceFolder.h"
#include "platform/Platform.h"

namespace tavi {
namespace {

// The text after the last "." of the entry's name, read from the path's bytes: building a path
// object per entry for this would cost more than the rest of the filter.
std::string_view extensionOf(const std::filesystem::path& file) {
    std::string_view name = file.native();
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

// Downloads still being written carry these extensions (compared exactly, case included).
bool isInProgressDownload(const std::filesystem::path& file) {
    const auto extension = extensionOf(file);
    return extension == "download" || extension == "crdownload";
}

bool isCandidate(const DirectoryEntry& entry) {
    return !isInProgressDownload(entry.path) && entry.isRegularFile.value_or(false) &&
           !entry.isHidden.value_or(false);
}

// When the file arrived in the folder, else when it last changed, else older than anything.
FileDate sortDate(const DirectoryEntry& entry) {
    if (entry.addedToDirectoryDate) return *entry.addedToDirectoryDate;
    if (entry.contentModificationDate) return *entry.contentModificationDate;
    return distantPast;
}

// The sort date computed once per entry, with the listing position breaking ties, so a partial
// sort picks the same entries in the same order as a stable sort by date alone.
struct Candidate {
    FileDate date;
    std::size_t position;
    bool isNewerThan(const Candidate& other) const {
        return date > other.date || (date == other.date && position < other.position);
    }
};

}  // namespace

std::filesystem::path FileGrabber::folderURL() {
    const SourceFolder folder = chosenSourceFolder();
    const FileSystem& files = platform().fileSystem();
    const auto configured = files.standardDirectories(standardDirectory(folder));
    if (!configured.empty()) return configured.front();
    return files.homeDirectory() / fallbackName(folder);
}

std::vector<std::filesystem::path> FileGrabber::recentFiles(std::int64_t count) {
    if (count <= 0) return {};
    auto listing = platform().fileSystem().listDirectory(folderURL());
    if (!listing) return {};

    std::vector<Candidate> candidates;
    candidates.reserve(listing->size());
    for (std::size_t i = 0; i < listing->size(); ++i) {
        const DirectoryEntry& entry = (*listing)[i];
        if (isCandidate(entry)) candidates.push_back({sortDate(entry), i});
    }

    const std::size_t chosen = std::min(static_cast<std::size_t>(count), candidates.size());
    const auto newest = candidates.begin() + static_cast<std::ptrdiff_t>(chosen);
    std::partial_sort(candidates.begin(), newest, candidates.end(),
                      [](const Candidate& a, const Candidate& b) { return a.isNewerThan(b); });

    // Newest first after the sort; the caller gets the chosen files oldest first.
    std::vector<std::filesystem::path> result;
    result.reserve(chosen);
    for (auto it = std::make_reverse_iterator(newest); it != candidates.rend(); ++it)
        result.push_back(std::move((*listing)[it->position].path));
    return result;
}

}  // namespace tavi
