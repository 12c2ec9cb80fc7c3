#pragma once

#include <map>
#include <optional>
#include <vector>

#include "platform/Files.h"

namespace tavi {

// A scripted file system: folders are lists of entries set by the test; a folder not listed
// cannot be read.
class SimFileSystem : public FileSystem {
public:
    std::vector<std::filesystem::path> standardDirectories(StandardDirectory which) const override {
        auto it = standard.find(which);
        return it == standard.end() ? std::vector<std::filesystem::path>{} : it->second;
    }
    std::filesystem::path homeDirectory() const override { return home; }
    std::optional<std::vector<DirectoryEntry>> listDirectory(const std::filesystem::path& folder) const override {
        ++listings;
        auto it = folders.find(folder);
        if (it == folders.end()) return std::nullopt;
        return it->second;
    }

    std::filesystem::path home = "/home/me";
    std::map<StandardDirectory, std::vector<std::filesystem::path>> standard = {
        {StandardDirectory::Downloads, {"/home/me/Downloads"}},
        {StandardDirectory::Desktop, {"/home/me/Desktop"}},
    };
    std::map<std::filesystem::path, std::vector<DirectoryEntry>> folders;
    mutable int listings = 0;
};

}  // namespace tavi
