// The source-folder filter and ordering, on the simulated platform, against a reference built
// the slow and obvious way: keep regular, visible, finished files; stable-sort them newest
// first by date added, else date modified; take `count`; hand them back oldest first. The
// stored folder setting may hold any 64-bit value: only exactly 1 reads the Desktop.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "files/FileGrabber.h"
#include "files/SourceFolder.h"
#include "platform/sim/SimPlatform.h"

namespace {

// Reads the input front to back; past its end every read gives zeros.
class Bytes {
public:
    // Keeps only a view, so `data` must outlive the object.
    Bytes(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}
    bool empty() const { return rest_.empty(); }
    std::uint8_t byte() { return static_cast<std::uint8_t>(take(1)[0]); }
    // The bytes are taken in host order: on a little-endian machine an input of the single byte 1
    // is padded to the value 1, so even that reaches the Desktop case.
    std::int64_t int64() {
        std::int64_t value = 0;
        std::memcpy(&value, take(8).data(), 8);
        return value;
    }
    // Consumes the NUL as well; without one, the whole rest is the name and the entry loop ends
    // after it.
    std::string name() {
        const auto end = rest_.find('\0');
        std::string value(rest_.substr(0, end));
        rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
        return value;
    }

private:
    // Near the end `value` may be shorter than `n`: only what was there is removed, then zeros
    // fill it up, so int64() can copy 8 bytes at any point.
    std::string take(std::size_t n) {
        std::string value(rest_.substr(0, n));
        rest_.remove_prefix(value.size());
        value.resize(n, '\0');
        return value;
    }
    std::string_view rest_;
};

// `known` and `value` are bit masks: with 4 and 8, flags 12 give true, 4 gives false, and 8 alone
// gives no value.
std::optional<bool> optionalFlag(std::uint8_t flags, int known, int value) {
    if (!(flags & known)) return std::nullopt;
    return (flags & value) != 0;
}

bool isCandidate(const tavi::DirectoryEntry& entry) {
    const std::string& name = entry.name;
    for (std::string_view extension : {".download", ".crdownload"}) {
        if (name.size() > extension.size() && name.ends_with(extension)) return false;
        if (name == extension) return false;
    }
    // An empty optional equals neither true nor false, so an unknown type is refused while an
    // unknown hidden state is let through.
    return entry.isRegularFile == true && entry.isHidden != true;
}

// The added date wins even over a later modification date; an undated entry sorts behind every
// date made below.
double dateOf(const tavi::DirectoryEntry& entry) {
    if (entry.addedToDirectoryDate) return *entry.addedToDirectoryDate;
    if (entry.contentModificationDate) return *entry.contentModificationDate;
    return -1e300;
}

// With a dated 3, b and c dated 5, and count 2, the sort gives b, c, a, the cut leaves b, c, and
// the result is c, b: ties come back in reverse listing order.
std::vector<std::filesystem::path> reference(const std::filesystem::path& folder,
                                             const std::vector<tavi::DirectoryEntry>& listing, std::int64_t count) {
    std::vector<tavi::DirectoryEntry> candidates;
    std::copy_if(listing.begin(), listing.end(), std::back_inserter(candidates), isCandidate);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return dateOf(a) > dateOf(b); });
    // Has to come before the cast: -1 as a size_t would be huge and keep every candidate.
    if (count < 0) count = 0;
    candidates.resize(std::min<std::size_t>(candidates.size(), static_cast<std::size_t>(count)));
    std::vector<std::filesystem::path> files;
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) files.push_back(folder / it->name);
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes input(data, size);
    tavi::SimPlatform sim;
    const std::int64_t storedFolder = input.int64();
    // Zero leaves the key unset, which must read Downloads too.
    if (storedFolder != 0) sim.store.values[tavi::sourceFolderKey] = storedFolder;
    // The signed byte gives -128 to 127, so negative counts are tried as well.
    const auto count = static_cast<std::int64_t>(static_cast<std::int8_t>(input.byte()));
    const bool readable = input.byte() & 1;

    const std::filesystem::path folder = storedFolder == 1 ? "/home/me/Desktop" : "/home/me/Downloads";
    const std::filesystem::path otherFolder = storedFolder == 1 ? "/home/me/Downloads" : "/home/me/Desktop";
    // Entry: flags, two dates of few values (so ties are common), name.
    std::vector<tavi::DirectoryEntry> listing;
    while (!input.empty()) {
        const std::uint8_t flags = input.byte();
        tavi::DirectoryEntry entry;
        // Both bytes are read even if the flags drop the dates, so the name starts at an entry's
        // fourth byte.
        const auto added = input.byte(), modified = input.byte();
        if (flags & 1) entry.addedToDirectoryDate = added % 8;
        // Gives -2.5 to 4.5, while added dates are whole numbers, so only two dates of the same
        // kind can tie.
        if (flags & 2) entry.contentModificationDate = modified % 8 - 2.5;
        entry.isRegularFile = optionalFlag(flags, 4, 8);
        entry.isHidden = optionalFlag(flags, 16, 32);
        std::string name = input.name();
        // No directory entry bears such a name. Its bytes are already consumed, so the loop still
        // advances.
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") continue;
        entry.name = std::move(name);
        listing.push_back(std::move(entry));
    }
    if (readable) sim.files.folders[folder] = listing;
    // Dated far past the listing's latest, 7, so reading the wrong folder breaks the comparison
    // below.
    sim.files.folders[otherFolder] = {{"decoy", 1e9, 1e9, true, false}};

    const auto files = tavi::FileGrabber::recentFiles(count);
    const auto expected = readable ? reference(folder, listing, count) : std::vector<std::filesystem::path>{};
    FUZZ_CHECK(files.size() == expected.size());
    FUZZ_CHECK(files.paths() == expected);
    // Finding recent files must leave the settings unwritten.
    FUZZ_CHECK(sim.store.writes == 0);
    return 0;
}
