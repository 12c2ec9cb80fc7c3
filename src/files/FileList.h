#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace tavi {

// Files of one folder in a fixed order, held as the folder and each file's name; paths are made
// when asked for. The dial only counts the files of its 999-file listing and shows the newest
// ten, so it makes ten paths instead of one per file of the folder.
class FileList {
public:
    FileList() = default;
    FileList(std::filesystem::path folder, std::vector<std::string> names);

    std::size_t size() const { return names_.size(); }
    bool empty() const { return names_.empty(); }
    // The absolute paths of the last `count` files (all of them when there are fewer), in order.
    std::vector<std::filesystem::path> last(std::size_t count) const;
    std::vector<std::filesystem::path> paths() const { return last(size()); }

private:
    std::filesystem::path folder_;
    std::vector<std::string> names_;
};

}  // namespace tavi
