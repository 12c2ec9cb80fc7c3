#include "platform/linux/DirectoryReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/linux/FileDescriptor.h"
#include "platform/linux/HiddenList.h"
#include "platform/linux/SmallFile.h"

namespace tavi {
namespace {

// One statx costs a few microseconds here, so a helper thread pays for itself from this many
// entries on (measured with the recent-files benchmark).
constexpr std::size_t entriesPerHelper = 500;
// Small batches keep every thread busy to the end, also in folders of a few hundred entries.
constexpr std::size_t batchSize = 128;
constexpr std::size_t readBufferSize = 32 * 1024;

// The cores this process may run on, which a container or taskset may hold below the machine's.
std::size_t usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

FileDate seconds(const statx_timestamp& t) { return static_cast<FileDate>(t.tv_sec) + t.tv_nsec * 1e-9; }

}  // namespace

std::optional<std::vector<DirectoryEntry>> DirectoryReader::list(const std::filesystem::path& folder) {
    const FileDescriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.isOpen()) return std::nullopt;
    DirectoryReader reader(directory.get(), folder);
    reader.readDirectory();
    reader.fillBatches();
    return reader.entries();
}

DirectoryReader::DirectoryReader(int directory, const std::filesystem::path& folder)
    : directory_(directory), prefix_(folder.native()) {
    if (!prefix_.ends_with('/')) prefix_ += '/';
    if (auto text = readSmallRegularFile(directory, ".hidden")) hidden_ = parseHiddenList(*text);
}

// Also when leaving early, so that no helper waits for batches that will never come.
DirectoryReader::~DirectoryReader() {
    markDirectoryRead();
    helpers_.clear();
}

// Stops early, keeping what it has, if the directory fails part-way.
void DirectoryReader::readDirectory() {
    std::vector<char> buffer(readBufferSize);
    std::vector<ListedName> names;
    for (ssize_t got; (got = getdents64(directory_, buffer.data(), buffer.size())) > 0;) {
        for (ssize_t offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + offset);
            offset += entry->d_reclen;
            if (entry->d_name[0] == '.') continue;
            names.push_back({entry->d_name, entry->d_type});
            if (names.size() == batchSize) publish(std::exchange(names, {}));
        }
    }
    if (!names.empty()) publish(std::move(names));
    markDirectoryRead();
}

void DirectoryReader::markDirectoryRead() {
    {
        std::lock_guard lock(mutex_);
        directoryRead_ = true;
    }
    batchReady_.notify_all();
}

void DirectoryReader::publish(std::vector<ListedName> names) {
    namesRead_ += names.size();
    {
        std::lock_guard lock(mutex_);
        batches_.push_back({std::move(names), {}});
    }
    batchReady_.notify_one();
    startHelpers();
}

// One helper more for every `entriesPerHelper` names read so far, up to one per other core.
void DirectoryReader::startHelpers() {
    static const std::size_t cores = usableCores();
    const std::size_t wanted = std::min(cores - 1, namesRead_ / entriesPerHelper);
    try {
        while (helpers_.size() < wanted) helpers_.emplace_back([this] { fillBatches(); });
    } catch (const std::system_error&) {
        // Without more threads the calling thread fills the rest.
    }
}

void DirectoryReader::fillBatches() {
    for (;;) {
        Batch* batch = nullptr;
        {
            std::unique_lock lock(mutex_);
            batchReady_.wait(lock, [this] { return claimed_ < batches_.size() || directoryRead_; });
            if (claimed_ == batches_.size()) return;
            batch = &batches_[claimed_++];
        }
        fill(*batch);
    }
}

void DirectoryReader::fill(Batch& batch) const {
    batch.entries.resize(batch.names.size());
    for (std::size_t i = 0; i < batch.names.size(); ++i) {
        const ListedName& listed = batch.names[i];
        DirectoryEntry& entry = batch.entries[i];
        entry.path = prefix_ + listed.name;
        entry.isHidden = hidden_.contains(listed.name);
        readMetadata(listed, entry);
    }
}

// The entry's own metadata, not its target's. Entries the directory already reports as not
// regular need no call; an entry that cannot be read (vanished, refused) keeps absent values.
void DirectoryReader::readMetadata(const ListedName& listed, DirectoryEntry& entry) const {
    if (listed.type != DT_REG && listed.type != DT_UNKNOWN) {
        entry.isRegularFile = false;
        return;
    }
    struct statx info {};
    if (statx(directory_, listed.name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
              STATX_TYPE | STATX_MTIME | STATX_CTIME, &info) != 0)
        return;
    if (info.stx_mask & STATX_TYPE) entry.isRegularFile = S_ISREG(info.stx_mode);
    if (info.stx_mask & STATX_CTIME) entry.addedToDirectoryDate = seconds(info.stx_ctime);
    if (info.stx_mask & STATX_MTIME) entry.contentModificationDate = seconds(info.stx_mtime);
}

// Waits for the helpers to finish their last batches, then joins the batches in listing order.
std::vector<DirectoryEntry> DirectoryReader::entries() {
    helpers_.clear();
    std::vector<DirectoryEntry> all;
    all.reserve(namesRead_);
    for (Batch& batch : batches_) std::move(batch.entries.begin(), batch.entries.end(), std::back_inserter(all));
    return all;
}

}  // namespace tavi
