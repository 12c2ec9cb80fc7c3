#include "platform/linux/LinuxFileSystem.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/linux/DirectoryReader.h"
#include "platform/linux/SmallFile.h"
#include "platform/linux/UserDirs.h"

namespace tavi {
namespace {

std::filesystem::path environmentPath(const char* name) {
    const char* value = std::getenv(name);
    // A relative or empty value counts as unset, so the working directory never decides the
    // result.
    return value && *value == '/' ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path configHome(const std::filesystem::path& home) {
    auto configured = environmentPath("XDG_CONFIG_HOME");
    return configured.empty() ? home / ".config" : configured;
}

const char* userDirsKey(StandardDirectory which) {
    return which == StandardDirectory::Desktop ? "XDG_DESKTOP_DIR" : "XDG_DOWNLOAD_DIR";
}

}  // namespace

std::vector<std::filesystem::path> LinuxFileSystem::standardDirectories(StandardDirectory which) const {
    const auto home = homeDirectory();
    const auto text = readSmallRegularFile(AT_FDCWD, configHome(home) / "user-dirs.dirs");
    // No folder is guessed when the file or its entry is missing; the list is just empty.
    if (!text) return {};
    auto folder = userDirectory(*text, userDirsKey(which), home);
    if (!folder) return {};
    return {std::move(*folder)};
}

std::filesystem::path LinuxFileSystem::homeDirectory() const {
    auto home = environmentPath("HOME");
    if (!home.empty()) return home;
    passwd entry{};
    passwd* found = nullptr;
    std::string buffer(16384, '\0');
    // A user without an entry gives 0 with `found` null, so both are checked. `pw_dir` points into
    // `buffer`; the returned path copies it.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::optional<std::vector<DirectoryEntry>> LinuxFileSystem::listDirectory(const std::filesystem::path& folder) const {
    return DirectoryReader::list(folder);
}

bool LinuxFileSystem::visitDirectory(const std::filesystem::path& folder,
                                     const std::function<void(std::span<DirectoryEntry>)>& take) const {
    return DirectoryReader::visit(folder, take);
}

}  // namespace tavi
