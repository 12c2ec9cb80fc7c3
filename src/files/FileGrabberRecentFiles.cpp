#include <algorithm>
#include <cstddef>
#include <iterator>
#include <span>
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

// Only the newest `count` candidates seen so far are kept while the folder is read, the oldest
// of them on top of a heap, so a folder of any size costs `count` names; a stable sort by date
// alone would choose the same.
FileList FileGrabber::recentFiles(std::int64_t count) {
    if (count <= 0) return {};
    auto folder = folderURL();
    struct Kept {
        Candidate candidate;
        std::string name;
    };
    const auto newer = [](const Kept& a, const Kept& b) { return a.candidate.isNewerThan(b.candidate); };
    const auto most = static_cast<std::uint64_t>(count);
    std::vector<Kept> kept;
    std::size_t position = 0;
    const bool listed = platform().fileSystem().visitDirectory(folder, [&](std::span<DirectoryEntry> entries) {
        for (DirectoryEntry& entry : entries) {
            const std::size_t at = position++;
            if (!isCandidate(entry)) continue;
            const Candidate candidate{sortDate(entry), at};
            if (kept.size() < most) {
                kept.push_back({candidate, std::move(entry.name)});
                std::push_heap(kept.begin(), kept.end(), newer);
            } else if (candidate.isNewerThan(kept.front().candidate)) {
                std::pop_heap(kept.begin(), kept.end(), newer);
                kept.back() = {candidate, std::move(entry.name)};
                std::push_heap(kept.begin(), kept.end(), newer);
            }
        }
    });
    if (!listed) return {};

    // Newest first after the sort; the caller gets the chosen files oldest first.
    std::sort_heap(kept.begin(), kept.end(), newer);
    std::vector<std::string> names;
    names.reserve(kept.size());
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) names.push_back(std::move(it->name));
    return {std::move(folder), std::move(names)};
}

}  // namespace tavi
