#include "platform/linux/SmallFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <random>
#include <system_error>
#include <thread>
#include <variant>

#include "platform/linux/FileDescriptor.h"

namespace tavi {
namespace {

constexpr std::size_t sizeLimit = 1 << 20;
// How long an edit waits for another editor of the same file. An edit takes milliseconds; a lock
// held longer belongs to something stuck, and the edit is refused rather than the caller kept.
constexpr std::chrono::milliseconds lockWait{3000};

std::string lastError() { return std::error_code(errno, std::generic_category()).message(); }

// The whole file, read to its end, or nothing if that is more than `limit` bytes or a read fails.
std::optional<std::string> readAll(int fd, std::size_t limit) {
    std::string text;
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return text;
        if (text.size() + static_cast<std::size_t>(got) > limit) return std::nullopt;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t put = write(fd, text.data(), text.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// A new file beside `target` under a name nobody else uses; its permissions are `mode` exactly,
// or the usual ones (0666 less the umask) for a file that is new.
std::pair<FileDescriptor, std::filesystem::path> makeTemporaryBeside(const std::filesystem::path& target,
                                                                     std::optional<mode_t> mode) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".";
        name += target.filename().native();
        for (int part = 0; part < 2; ++part) {
            char digits[16];
            name += '.';
            name.append(digits, std::to_chars(digits, digits + sizeof digits, random(), 16).ptr);
        }
        auto temporary = target.parent_path() / name;
        FileDescriptor file(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.isOpen() && mode && fchmod(file.get(), *mode) != 0) {
            unlink(temporary.c_str());
            return {};
        }
        if (file.isOpen() || errno != EEXIST) return {std::move(file), std::move(temporary)};
    }
    return {};
}

// Writes `text` to a new file and renames it over `target`: readers see the old file or the new
// one, never a part, and a crash leaves the old one (with at most a stray temporary beside it).
std::optional<std::string> replaceAtomically(const std::filesystem::path& target, std::string_view text,
                                             std::optional<mode_t> mode) {
    auto [file, temporary] = makeTemporaryBeside(target, mode);
    if (!file.isOpen()) return "cannot make a file in " + target.parent_path().string() + ": " + lastError();
    bool written = writeAll(file.get(), text) && fsync(file.get()) == 0;
    written = close(file.release()) == 0 && written;
    if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
        const std::string error = lastError();
        unlink(temporary.c_str());
        return "cannot write " + target.string() + ": " + error;
    }
    // The rename itself reaches the disk with the folder.
    const FileDescriptor folder(open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isOpen()) fsync(folder.get());
    return std::nullopt;
}

// An exclusive lock on `lockFile`, made if need be: an empty regular file, never anything a link
// leads to, nor a fifo or device put in its place. The file stays: removing it would let a third
// editor lock a new one while the second still holds the old; for the same reason a lock taken on
// a file that is no longer at that name (someone removed it meanwhile) is taken again.
std::variant<FileDescriptor, std::string> lockFileAt(const std::filesystem::path& lockFile) {
    const auto deadline = std::chrono::steady_clock::now() + lockWait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        struct stat named {};
        if (lstat(lockFile.c_str(), &named) == 0 && !S_ISREG(named.st_mode))
            return lockFile.string() + " is not a regular file";
        FileDescriptor file(
            open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
        struct stat opened {};
        if (!file.isOpen() || fstat(file.get(), &opened) != 0)
            return "cannot open the lock " + lockFile.string() + ": " + lastError();
        if (!S_ISREG(opened.st_mode)) return lockFile.string() + " is not a regular file";
        if (flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
            if (lstat(lockFile.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
                return file;
            // Locked a file that has gone from the name.
            if (std::chrono::steady_clock::now() < deadline) continue;
            return lockFile.string() + " keeps being replaced";
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return "cannot lock " + lockFile.string() + ": " + lastError();
        if (std::chrono::steady_clock::now() >= deadline)
            return lockFile.string() + " has been locked by another program for " +
                   std::to_string(lockWait.count() / 1000) + " s";
        std::this_thread::sleep_for(pause);
        pause = std::min(2 * pause, std::chrono::milliseconds(16));
    }
}

// The edit itself, once no other editor can come between its read and its rename.
std::optional<std::string> editLocked(const std::filesystem::path& path,
                                      const std::function<std::string(std::string_view)>& edit) {
    std::filesystem::path target = path;
    std::string contents;
    std::optional<mode_t> mode;
    struct stat entry {};
    if (lstat(path.c_str(), &entry) == 0) {
        std::error_code error;
        target = std::filesystem::canonical(path, error);
        if (error) return path.string() + " leads nowhere: " + error.message();
        const auto file = openRegularFile(AT_FDCWD, target);
        if (!file) return target.string() + " is not a regular file";
        auto text = readAll(file->descriptor.get(), sizeLimit);
        if (!text) return target.string() + " is too big to rewrite or cannot be read";
        contents = std::move(*text);
        mode = file->info.st_mode & 07777;
    } else if (errno != ENOENT) {
        return "cannot look at " + path.string() + ": " + lastError();
    }
    const std::string edited = edit(contents);
    if (mode && edited == contents) return std::nullopt;
    return replaceAtomically(target, edited, mode);
}

}  // namespace

// Checked before the open, by path, so that nothing else is ever opened, and again on what was
// opened, so that something swapped in meanwhile is refused too (O_NONBLOCK keeps even that open
// from blocking on a fifo).
std::optional<RegularFile> openRegularFile(int directory, const std::filesystem::path& path) {
    struct stat named {};
    if (fstatat(directory, path.c_str(), &named, 0) != 0 || !S_ISREG(named.st_mode)) return std::nullopt;
    FileDescriptor file(openat(directory, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!file.isOpen() || fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return std::nullopt;
    return RegularFile{std::move(file), opened};
}

std::optional<std::string> readSmallRegularFile(int directory, const std::filesystem::path& path) {
    const auto file = openRegularFile(directory, path);
    if (!file) return std::nullopt;
    return readAll(file->descriptor.get(), sizeLimit);
}

std::optional<std::string> editSmallRegularFile(const std::filesystem::path& path,
                                                const std::function<std::string(std::string_view)>& edit) {
    // The lock sits beside the file that is really replaced, where the rename needs a writable
    // folder anyway; every editor finds the same one however links lead there.
    std::filesystem::path real = path;
    struct stat entry {};
    if (lstat(path.c_str(), &entry) == 0) {
        std::error_code error;
        real = std::filesystem::canonical(path, error);
        if (error) return path.string() + " leads nowhere: " + error.message();
        // Nothing is made beside a fifo, a device, a folder or a huge file, which are never edited.
        if (stat(real.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode)) return real.string() + " is not a regular file";
        if (static_cast<std::size_t>(entry.st_size) > sizeLimit) return real.string() + " is too big to rewrite";
    } else if (errno == ENOENT) {
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) return "cannot make " + path.parent_path().string() + ": " + error.message();
    } else {
        return "cannot look at " + path.string() + ": " + lastError();
    }
    auto lock = lockFileAt(lockFileFor(real));
    if (auto* failure = std::get_if<std::string>(&lock)) return "not locked: " + *failure;
    return editLocked(path, edit);
}

std::filesystem::path lockFileFor(const std::filesystem::path& file) {
    return file.parent_path() / ("." + file.filename().native() + ".lock");
}

}  // namespace tavi
