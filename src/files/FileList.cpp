#include "files/FileList.h"

#include <algorithm>
#include <utility>

namespace tavi {

FileList::FileList(std::filesystem::path folder, std::vector<std::string> names)
    : folder_(std::move(folder)), names_(std::move(names)) {}

std::vector<std::filesystem::path> FileList::last(std::size_t count) const {
    // Each path is made from one string: `folder / name` would build and copy the folder's
    // components too, three times the cost.
    std::string prefix = folder_.native();
    if (!prefix.ends_with('/')) prefix += '/';
    const std::size_t made = std::min(count, names_.size());
    std::vector<std::filesystem::path> paths;
    paths.reserve(made);
    for (auto name = names_.end() - static_cast<std::ptrdiff_t>(made); name != names_.end(); ++name) {
        std::string path;
        path.reserve(prefix.size() + name->size());
        paths.emplace_back(std::move(path.append(prefix).append(*name)));
    }
    return paths;
}

}  // namespace tavi
