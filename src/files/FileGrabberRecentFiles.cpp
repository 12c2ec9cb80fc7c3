#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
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

// Only the newest candidates are kept while the folder is read: once twice `count` have gathered,
// the older half goes (a selection, linear on average), so a folder of any size costs a few
// thousand names at most. The names wait in a list of their own, so that the selections move
// only small keys.
FileList FileGrabber::recentFiles(std::int64_t count) {
    if (count <= 0) return {};
    auto folder = folderURL();
    struct Kept {
        Candidate candidate;
        std::size_t name;  // in `names`
    };
    const auto newer = [](const Kept& a, const Kept& b) { return a.candidate.isNewerThan(b.candidate); };
    const std::size_t most = static_cast<std::size_t>(std::min<std::int64_t>(count, 1 << 20));
    std::vector<Kept> kept;
    std::vector<std::string> names;
    kept.reserve(std::min<std::size_t>(2 * most, 4096));
    names.reserve(kept.capacity());
    // Once a selection has run, `most` kept files are newer than the newest one it let go: a file
    // no newer than that never makes the cut, and is not kept even for a while.
    std::optional<Candidate> cut;
    std::vector<std::size_t> freed;  // places in `names` that the kept files no longer use
    const auto keepNewest = [&] {
        std::nth_element(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(most), kept.end(), newer);
        cut = kept[most].candidate;
        kept.resize(most);
        // The kept names move down into the first `most` places, into those the others leave.
        std::vector<bool> taken(most);
        for (const Kept& k : kept)
            if (k.name < most) taken[k.name] = true;
        freed.clear();
        for (std::size_t place = 0; place < most; ++place)
            if (!taken[place]) freed.push_back(place);
        for (Kept& k : kept) {
            if (k.name < most) continue;
            names[freed.back()] = std::move(names[k.name]);
            k.name = freed.back();
            freed.pop_back();
        }
        names.resize(most);
    };
    std::size_t position = 0;
    const bool listed = platform().fileSystem().visitDirectory(folder, [&](std::span<DirectoryEntry> entries) {
        for (DirectoryEntry& entry : entries) {
            const std::size_t at = position++;
            if (!isCandidate(entry)) continue;
            const Candidate candidate{sortDate(entry), at};
            if (cut && !candidate.isNewerThan(*cut)) continue;
            kept.push_back({candidate, names.size()});
            // A copy: the listing reuses its own, and the few kept then lie together rather than
            // each holding on to a page of the listing's memory.
            names.push_back(entry.name);
            if (kept.size() >= 2 * most) keepNewest();
        }
    });
    if (!listed) return {};

    // The newest `count` first, then those in order: cheaper than a partial sort when most of the
    // folder is chosen, as with the dial's 999. The caller gets them oldest first.
    if (kept.size() > most)
        std::nth_element(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(most), kept.end(), newer);
    kept.resize(std::min(kept.size(), most));
    std::sort(kept.begin(), kept.end(), newer);
    std::vector<std::string> chosen;
    chosen.reserve(kept.size());
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) chosen.push_back(std::move(names[it->name]));
    return {std::move(folder), std::move(chosen)};
}

}  // namespace tavi
