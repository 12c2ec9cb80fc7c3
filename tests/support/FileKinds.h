#pragma once

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "support/ScratchFolder.h"

namespace tavi::test {

// What can stand where the agent expects one of the small files it reads (its settings, a
// thumbnail-cache entry, user-dirs.dirs, a folder's .hidden). Only the last is a file to read.
enum class FileKind { linkToDevZero, characterDevice, fifo, directory, danglingLink, huge, linkToRegularFile };

inline const auto allFileKinds =
    ::testing::Values(FileKind::linkToDevZero, FileKind::characterDevice, FileKind::fifo, FileKind::directory,
                      FileKind::danglingLink, FileKind::huge, FileKind::linkToRegularFile);

inline std::string nameOf(FileKind kind) {
    switch (kind) {
        case FileKind::linkToDevZero: return "LinkToDevZero";
        case FileKind::characterDevice: return "CharacterDevice";
        case FileKind::fifo: return "Fifo";
        case FileKind::directory: return "Directory";
        case FileKind::danglingLink: return "DanglingLink";
        case FileKind::huge: return "Huge";
        case FileKind::linkToRegularFile: return "LinkToRegularFile";
    }
    return "Unknown";
}

inline std::string fileKindName(const ::testing::TestParamInfo<FileKind>& info) { return nameOf(info.param); }
inline void PrintTo(FileKind kind, std::ostream* out) { *out << nameOf(kind); }

// 100 MB, sparse: far beyond any file of this kind, and cheap to make.
inline constexpr off_t hugeSize = 100 << 20;

// /dev/zero, or for root (whom nothing stops from replacing it if a writer goes wrong) a node of
// the same device of the test's own.
inline std::filesystem::path zeroDevice(const ScratchFolder& elsewhere) {
    if (geteuid() != 0) return "/dev/zero";
    const auto node = elsewhere / "zero";
    if (!std::filesystem::exists(node) && mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0) return "/dev/zero";
    return node;
}

// Puts a `kind` at `at`. A regular file involved starts with `contents`; the one a link leads to
// lies in `elsewhere`, as do the nodes links lead to. The character device is a node of its own (a second /dev/null),
// which only root may make: false when it cannot be made.
inline bool placeFile(FileKind kind, const std::filesystem::path& at, const std::string& contents,
                      const ScratchFolder& elsewhere) {
    std::filesystem::create_directories(at.parent_path());
    switch (kind) {
        case FileKind::linkToDevZero: std::filesystem::create_symlink(zeroDevice(elsewhere), at); return true;
        case FileKind::characterDevice: return mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        case FileKind::fifo: return mkfifo(at.c_str(), 0644) == 0;
        case FileKind::directory: return std::filesystem::create_directory(at);
        case FileKind::danglingLink: std::filesystem::create_symlink(elsewhere / "nothing", at); return true;
        case FileKind::huge: {
            const int fd = open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            const bool made = fd >= 0 && write(fd, contents.data(), contents.size()) == ssize_t(contents.size()) &&
                              ftruncate(fd, hugeSize) == 0;
            if (fd >= 0) close(fd);
            return made;
        }
        case FileKind::linkToRegularFile:
            std::filesystem::create_symlink(elsewhere.write("real file", contents), at);
            return true;
    }
    return false;
}

// Enough of what is at a path, not following a link, to see that nothing replaced or changed it.
struct PathState {
    mode_t type = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::string linkTarget;
    bool operator==(const PathState&) const = default;
};

inline void PrintTo(const PathState& state, std::ostream* out) {
    *out << "{type " << std::oct << state.type << std::dec << ", inode " << state.inode << ", size " << state.size
         << ", link " << state.linkTarget << "}";
}

inline PathState stateOf(const std::filesystem::path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return {};
    std::error_code ignored;
    return {info.st_mode & S_IFMT, info.st_ino, S_ISREG(info.st_mode) ? info.st_size : 0,
            S_ISLNK(info.st_mode) ? std::filesystem::read_symlink(path, ignored).native() : ""};
}

// Tells whether anyone opened the fifo, device node or folder at a path since the watch began
// (it watches nothing for the other kinds, whose opening is no matter or not the test's own node).
class OpenWatch {
public:
    OpenWatch(FileKind kind, const std::filesystem::path& at) {
        if (kind != FileKind::characterDevice && kind != FileKind::fifo && kind != FileKind::directory) return;
        events_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify_add_watch(events_, at.c_str(), IN_OPEN) < 0) ADD_FAILURE() << "cannot watch " << at;
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    ~OpenWatch() {
        if (events_ >= 0) close(events_);
    }
    bool sawOpen() const {
        char event[sizeof(inotify_event) + NAME_MAX + 1];
        return events_ >= 0 && read(events_, event, sizeof event) > 0;
    }

private:
    int events_ = -1;
};

inline long peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Runs `action` and tells whether it ended within five seconds without the process's peak memory
// growing by more than 256 MB. If it blocked in opening the fifo `fifo` (nothing to read at the
// other end), it is let go by opening the writing end, so the test fails rather than hangs.
inline bool endsWithoutBlockingOrSwelling(const std::function<void()>& action, const std::filesystem::path& fifo) {
    const long peakBefore = peakResidentMegabytes();
    std::packaged_task<void()> task(action);
    auto done = task.get_future();
    std::thread runner(std::move(task));
    const bool ended = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) close(writer);
    }
    runner.join();
    return ended && peakResidentMegabytes() - peakBefore < 256;
}

}  // namespace tavi::test
