#include "platform/linux/SmallFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <random>
#include <system_error>

#include "platform/linux/FileDescriptor.h"

namespace tavi {
namespace {

constexpr std::size_t sizeLimit = 1 << 20;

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
    } else if (errno == ENOENT) {
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) return "cannot make " + path.parent_path().string() + ": " + error.message();
    } else {
        return "cannot look at " + path.string() + ": " + lastError();
    }
    const std::string edited = edit(contents);
    if (mode && edited == contents) return std::nullopt;
    return replaceAtomically(target, edited, mode);
}

}  // namespace tavi
