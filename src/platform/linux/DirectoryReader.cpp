#include "platform/linux/DirectoryReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/linux/FileDescriptor.h"
#include "platform/linux/HiddenList.h"
#include "platform/linux/SmallFile.h"

namespace tavi {
namespace {

// One statx costs under a microsecond here and waking a waiting helper some ten, so a helper
// pays for itself from this many entries on (measured with the recent-files benchmark).
constexpr std::size_t entriesPerHelper = 250;
// More helpers than this only slow the thread reading the directory, which then sets the pace
// (measured at 100,000 entries on 16 cores).
constexpr std::size_t mostHelpers = 7;
// Small batches keep every thread busy to the end, and bound what is done twice when the
// calling thread takes over a helper's batch.
constexpr std::size_t batchSize = 32;
// The first read is small, so that helpers have names to work on early; later ones grow to the
// largest read worth making.
constexpr std::size_t firstReadSize = 8 * 1024;
constexpr std::size_t largestReadSize = 64 * 1024;
// ext4 and btrfs report a directory's size as some 30 to 40 bytes per entry of a short name;
// tmpfs reports 20, which only makes the first guess low.
constexpr off_t directoryBytesPerEntry = 32;
// Batches read but not yet handed on, at most: the directory is read no further ahead of the
// metadata than this (some 8,000 entries), so a listing holds that much whatever the folder's size.
constexpr std::size_t mostBatchesAhead = 256;
// A listing that read this much of a directory leaves freed memory worth giving back to the
// system (glibc keeps it otherwise, in each helper's arena).
constexpr std::size_t trimAfterBytes = 16 << 20;

// The cores this process may run on, which a container or taskset may hold below the machine's.
std::size_t usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

FileDate seconds(const statx_timestamp& t) { return static_cast<FileDate>(t.tv_sec) + t.tv_nsec * 1e-9; }

// Names of one stretch of a directory read, pointing into the read's buffer, which the batch
// keeps alive. `entries` is written once, by whichever thread finishes the batch first.
struct Batch {
    std::shared_ptr<const char[]> records;
    std::array<const dirent64*, batchSize> names{};
    std::size_t size = 0;
    bool done = false;
    std::vector<DirectoryEntry> entries;
};

// What the calling thread and its helpers share. A helper keeps it alive as long as it runs:
// the calling thread never waits for one, and may return while a late helper still finishes a
// batch that it has already done itself.
struct Listing {
    Listing(int descriptor, std::unordered_set<std::string> hiddenNames)
        : directory(descriptor), hidden(std::move(hiddenNames)) {}

    // A batch's place in the listing and what filling it needs, copied out under the lock: the
    // batch itself may be handed on and dropped while a slower thread still works on its copy.
    // Entries handed on come back as spares, names and all, so that a listing in full flow makes
    // no new ones: nothing is allocated on one thread and freed on another while they all work.
    struct Work {
        std::size_t index = 0;
        Batch names;  // records and names only
        std::vector<DirectoryEntry> entries;
    };
    Work workOn(std::size_t index) {
        const Batch& batch = at(index);
        Work work{index, {}, {}};
        work.names.records = batch.records;
        work.names.names = batch.names;
        work.names.size = batch.size;
        if (!spares.empty()) {
            work.entries = std::move(spares.back());
            spares.pop_back();
        }
        return work;
    }
    Batch& at(std::size_t index) { return batches[index - first]; }
    std::size_t end() const { return first + batches.size(); }

    const FileDescriptor directory;
    const std::unordered_set<std::string> hidden;
    std::mutex mutex;
    std::condition_variable batchReady;
    std::deque<Batch> batches;  // from `first` on: grows at the back, handed on from the front
    std::size_t first = 0;
    std::size_t claimed = 0;  // every batch before this one is being filled or done
    bool directoryRead = false;
    std::vector<std::vector<DirectoryEntry>> spares;
};

// The entry's own metadata, not its target's. Entries the directory already reports as not
// regular need no call; an entry that cannot be read (vanished, refused) keeps absent values.
void readMetadata(int directory, const dirent64& name, DirectoryEntry& entry) {
    if (name.d_type != DT_REG && name.d_type != DT_UNKNOWN) {
        entry.isRegularFile = false;
        return;
    }
    struct statx info {};
    if (statx(directory, name.d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MTIME | STATX_CTIME,
              &info) != 0)
        return;
    if (info.stx_mask & STATX_TYPE) entry.isRegularFile = S_ISREG(info.stx_mode);
    if (info.stx_mask & STATX_CTIME) entry.addedToDirectoryDate = seconds(info.stx_ctime);
    if (info.stx_mask & STATX_MTIME) entry.contentModificationDate = seconds(info.stx_mtime);
}

// Makes the batch's entries in a buffer of its own and keeps them unless another thread was
// quicker, or the batch has been handed on already.
void fill(Listing& listing, int directory, Listing::Work work) {
    std::vector<DirectoryEntry>& entries = work.entries;
    entries.resize(work.names.size);
    for (std::size_t i = 0; i < work.names.size; ++i) {
        const dirent64& name = *work.names.names[i];
        DirectoryEntry& entry = entries[i];
        entry.name = name.d_name;
        entry.isHidden = listing.hidden.contains(entry.name);
        entry.isRegularFile.reset();
        entry.addedToDirectoryDate.reset();
        entry.contentModificationDate.reset();
        readMetadata(directory, name, entry);
    }
    std::lock_guard lock(listing.mutex);
    if (work.index < listing.first || listing.at(work.index).done) {
        listing.spares.push_back(std::move(entries));
        return;
    }
    Batch& batch = listing.at(work.index);
    batch.entries = std::move(entries);
    batch.done = true;
}

// A helper's work: batches as they are published, until the directory has been read and every
// batch is claimed.
void fillBatches(Listing& listing) {
    const FileDescriptor own(openat(listing.directory.get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    const int directory = own.isOpen() ? own.get() : listing.directory.get();
    for (;;) {
        Listing::Work work;
        {
            std::unique_lock lock(listing.mutex);
            listing.batchReady.wait(lock, [&] { return listing.claimed < listing.end() || listing.directoryRead; });
            if (listing.claimed == listing.end()) return;
            work = listing.workOn(listing.claimed++);
        }
        fill(listing, directory, std::move(work));
    }
}

// Helper threads kept for the life of the process, each waiting for a listing to help with.
// Starting a thread and releasing its stack when it ends (a flush of every core's TLB) cost more
// than the metadata calls it takes over in a folder of a thousand entries; a waiting helper
// costs nothing. Never destroyed, so that a helper still finishing a late batch at exit finds
// its pool in place.
class Helpers {
public:
    static Helpers& pool() {
        static Helpers* const helpers = new Helpers;
        return *helpers;
    }

    // Helpers for as many entries as are known or expected, up to one per other core.
    static std::size_t wantedFor(std::size_t entries) { return std::min(most(), entries / entriesPerHelper); }

    // Lends `count` helpers to the listing, starting those not yet running, at most one per
    // other core in all. A helper still busy with an earlier listing comes when it is done, by
    // which time the calling thread may have done the work itself.
    void lend(const std::shared_ptr<Listing>& listing, std::size_t count) {
        std::size_t toStart = 0;
        {
            std::lock_guard lock(mutex_);
            const std::size_t idle = waiting_ - std::min(waiting_, work_.size());
            toStart = std::min(count - std::min(count, idle), most() - started_);
            for (std::size_t i = 0; i < count; ++i) work_.push_back(listing);
            started_ += toStart;
        }
        if (count > toStart) workReady_.notify_one();
        start(toStart);
    }

    // Takes back what no helper has come for yet, once the calling thread has done the listing's
    // work itself, so that the pool holds no listing (nor its descriptor) after it is done.
    void withdraw(const std::shared_ptr<Listing>& listing) {
        std::lock_guard lock(mutex_);
        std::erase(work_, listing);
    }

private:
    static std::size_t most() {
        static const std::size_t cores = usableCores();
        return std::min(mostHelpers, cores - 1);
    }

    // Each new helper starts the next, so that the calling thread pays for one thread start
    // however many are wanted.
    void start(std::size_t count) {
        if (count == 0) return;
        try {
            std::thread([this, count] {
                pthread_setname_np(pthread_self(), "listing helper");
                start(count - 1);
                serve();
            }).detach();
        } catch (const std::system_error&) {
            // Without more threads the others do the rest.
            std::lock_guard lock(mutex_);
            started_ -= count;
        }
    }

    void serve() {
        for (;;) {
            std::shared_ptr<Listing> listing;
            bool more = false;
            {
                std::unique_lock lock(mutex_);
                ++waiting_;
                workReady_.wait(lock, [&] { return !work_.empty(); });
                --waiting_;
                listing = std::move(work_.front());
                work_.pop_front();
                more = !work_.empty();
            }
            // Each woken helper wakes the next, so that the calling thread pays for one wake-up.
            if (more) workReady_.notify_one();
            fillBatches(*listing);
        }
    }

    std::mutex mutex_;
    std::condition_variable workReady_;
    std::deque<std::shared_ptr<Listing>> work_;  // one element per helper lent
    std::size_t waiting_ = 0;
    std::size_t started_ = 0;
};

class Reader {
public:
    using Take = std::function<void(std::span<DirectoryEntry>)>;

    Reader(int directory, std::unordered_set<std::string> hidden, std::size_t expectedEntries, const Take& take)
        : listing_(std::make_shared<Listing>(directory, std::move(hidden))), take_(take) {
        startHelpersFor(expectedEntries);
    }

    // Reads the directory, handing each batch on in order once it is done. Stops early, keeping
    // what it has, if the directory fails part-way. Gives the bytes read.
    std::size_t read() {
        Listing& listing = *listing_;
        std::size_t names = 0, bytes = 0;
        for (std::size_t size = firstReadSize;; size = std::min(2 * size, largestReadSize)) {
            // Reading comes first, so that the helpers always have names to work on; only this
            // far ahead does the calling thread turn to what is done, or lend a hand.
            while (batchesAhead() >= mostBatchesAhead) handOnOrFill();
            std::shared_ptr<char[]> records = std::make_shared_for_overwrite<char[]>(size);
            const ssize_t got = getdents64(listing.directory.get(), records.get(), size);
            if (got <= 0) break;
            bytes += static_cast<std::size_t>(got);
            Batch batch;
            batch.records = records;
            for (ssize_t offset = 0; offset < got;) {
                const auto* name = reinterpret_cast<const dirent64*>(records.get() + offset);
                offset += name->d_reclen;
                if (name->d_name[0] == '.') continue;
                batch.names[batch.size++] = name;
                ++names;
                if (batch.size == batchSize) {
                    publish(std::exchange(batch, {}));
                    batch.records = records;
                }
            }
            if (batch.size > 0) publish(std::move(batch));
            startHelpersFor(names);
        }
        {
            std::lock_guard lock(listing.mutex);
            listing.directoryRead = true;
        }
        listing.batchReady.notify_all();
        while (batchesAhead() > 0) handOnOrFill();
        Helpers::pool().withdraw(listing_);
        // A helper that comes late keeps the listing a while; the spares go now.
        std::vector<std::vector<DirectoryEntry>> spares;
        {
            std::lock_guard lock(listing.mutex);
            spares.swap(listing.spares);
        }
        handedOn_.clear();
        return bytes;
    }

private:
    void startHelpersFor(std::size_t entries) {
        const std::size_t wanted = Helpers::wantedFor(entries);
        if (wanted <= helpers_) return;
        Helpers::pool().lend(listing_, wanted - helpers_);
        helpers_ = wanted;
    }

    void publish(Batch batch) {
        {
            std::lock_guard lock(listing_->mutex);
            listing_->batches.push_back(std::move(batch));
        }
        listing_->batchReady.notify_one();
    }

    std::size_t batchesAhead() {
        std::lock_guard lock(listing_->mutex);
        return listing_->batches.size();
    }

    // Hands on the done batches at the front, in order, while the helpers go on with the rest.
    // With none done, fills a batch no helper has claimed; when all are claimed, rather than wait
    // for a helper that the scheduler may have set aside, the first one unfinished.
    void handOnOrFill() {
        if (handOnDone()) return;
        Listing& listing = *listing_;
        std::optional<Listing::Work> work;
        {
            std::lock_guard lock(listing.mutex);
            if (listing.claimed < listing.end()) work = listing.workOn(listing.claimed++);
            else if (!listing.batches.empty() && !listing.batches.front().done) work = listing.workOn(listing.first);
        }
        if (work) fill(listing, listing.directory.get(), std::move(*work));
    }

    // Every done batch at the front, taken in one go and gone once handed on; their entries go
    // back as spares with the next. False when the first batch is not done yet.
    bool handOnDone() {
        {
            std::lock_guard lock(listing_->mutex);
            for (auto& entries : handedOn_) listing_->spares.push_back(std::move(entries));
            handedOn_.clear();
            while (!listing_->batches.empty() && listing_->batches.front().done) {
                handedOn_.push_back(std::move(listing_->batches.front().entries));
                listing_->batches.pop_front();
                ++listing_->first;
            }
        }
        for (auto& entries : handedOn_) take_(entries);
        return !handedOn_.empty();
    }

    std::shared_ptr<Listing> listing_;
    const Take& take_;
    std::vector<std::vector<DirectoryEntry>> handedOn_;
    std::size_t helpers_ = 0;
};

// What a large listing freed stays with the allocator (in the arenas of the helpers that made the
// entries); it is given back, so that one look at a huge folder does not keep its size for good.
void giveBackFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace

bool DirectoryReader::visit(const std::filesystem::path& folder,
                            const std::function<void(std::span<DirectoryEntry>)>& take) {
    const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return false;
    std::unordered_set<std::string> hidden;
    if (auto text = readSmallRegularFile(directory, ".hidden")) hidden = parseHiddenList(*text);
    // Helpers for the entries that the directory's size suggests, started before the first read
    // so that they are ready when its names are.
    struct stat info {};
    const off_t bytes = fstat(directory, &info) == 0 ? info.st_size : 0;
    std::size_t read = 0;
    {
        Reader reader(directory, std::move(hidden), static_cast<std::size_t>(bytes / directoryBytesPerEntry), take);
        read = reader.read();
    }
    if (read >= trimAfterBytes) giveBackFreedMemory();
    return true;
}

std::optional<std::vector<DirectoryEntry>> DirectoryReader::list(const std::filesystem::path& folder) {
    std::vector<DirectoryEntry> all;
    const bool listed = visit(folder, [&](std::span<DirectoryEntry> entries) {
        all.insert(all.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
    });
    if (!listed) return std::nullopt;
    return all;
}

}  // namespace tavi
