#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "files/FileGrabber.h"
#include "files/SourceFolder.h"
#include "platform/Platform.h"

namespace tavi {
namespace {

// The text after the last "." of the entry's name.
std::string_view extensionOf(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

// Downloads still being written carry these extensions (compared exactly, case included).
bool isInProgressDownload(std::string_view name) {
    const auto extension = extensionOf(name);
    return extension == "download" || extension == "crdownload";
}

bool isCandidate(const DirectoryEntry& entry) {
    return !isInProgressDownload(entry.name) && entry.isRegularFile.value_or(false) && !entry.isHidden.value_or(false);
}

// When the file arrived in the folder, else when it last changed, else older than anything.
FileDate sortDate(const DirectoryEntry& entry) {
    if (entry.addedToDirectoryDate) return *entry.addedToDirectoryDate;
    if (entry.contentModificationDate) return *entry.contentModificationDate;
    return distantPast;
}

// The sort date computed once per entry, with the listing position breaking ties, so a selection
// picks the same entries in the same order as a stable sort by date alone.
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

FileList FileGrabber::recentFiles(std::int64_t count) {
    if (count <= 0) return {};
    auto folder = folderURL();
    auto listing = platform().fileSystem().listDirectory(folder);
    if (!listing) return {};

    std::vector<Candidate> candidates;
    candidates.reserve(listing->size());
    for (std::size_t i = 0; i < listing->size(); ++i) {
        const DirectoryEntry& entry = (*listing)[i];
        if (isCandidate(entry)) candidates.push_back({sortDate(entry), i});
    }

    const std::size_t chosen = std::min(static_cast<std::size_t>(count), candidates.size());
    const auto newest = candidates.begin() + static_cast<std::ptrdiff_t>(chosen);
    // The newest `chosen` first, then those in order: cheaper than a partial sort when most of
    // the folder is chosen, as with the dial's 999.
    const auto newer = [](const Candidate& a, const Candidate& b) { return a.isNewerThan(b); };
    std::nth_element(candidates.begin(), newest, candidates.end(), newer);
    std::sort(candidates.begin(), newest, newer);

    // Newest first after the sort; the caller gets the chosen files oldest first.
    std::vector<std::string> names;
    names.reserve(chosen);
    for (auto it = std::make_reverse_iterator(newest); it != candidates.rend(); ++it)
        names.push_back(std::move((*listing)[it->position].name));
    return {std::move(folder), std::move(names)};
}

}  // namespace tavi
