#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/Files.h"

namespace tavi {

// Lists one folder: a single pass over the directory on the calling thread, and one metadata
// call per entry, on helper threads once the folder proves large enough for them to pay.
class DirectoryReader {
public:
    // The entries in the directory's own order, without names starting with "."; nothing when
    // the folder cannot be opened as a directory.
    static std::optional<std::vector<DirectoryEntry>> list(const std::filesystem::path& folder);

private:
    struct ListedName {
        std::string name;
        unsigned char type;  // as the directory reports it; DT_UNKNOWN when it does not
    };
    // The names of one read of the directory, and their entries once a thread has filled them.
    struct Batch {
        std::vector<ListedName> names;
        std::vector<DirectoryEntry> entries;
    };

    DirectoryReader(int directory, const std::filesystem::path& folder);
    ~DirectoryReader();

    void readDirectory();
    void publish(std::vector<ListedName> names);
    void markDirectoryRead();
    void startHelpers();
    // Fills batches until the directory has been read and none is left unclaimed.
    void fillBatches();
    void fill(Batch& batch) const;
    void readMetadata(const ListedName& listed, DirectoryEntry& entry) const;
    std::vector<DirectoryEntry> entries();

    const int directory_;
    std::string prefix_;
    std::unordered_set<std::string> hidden_;
    std::size_t namesRead_ = 0;

    std::mutex mutex_;
    std::condition_variable batchReady_;
    std::deque<Batch> batches_;  // grows at the back only, so claimed batches stay in place
    std::size_t claimed_ = 0;
    bool directoryRead_ = false;

    std::vector<std::jthread> helpers_;
};

}  // namespace tavi
