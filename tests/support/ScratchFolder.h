/*
 * Creates a uniquely named folder on construction, hands out paths and new files inside it, and
 * deletes the tree on destruction, so paths taken from it must not outlive the object.
 */
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace tavi {

// A new empty folder under $TMPDIR (or /tmp), removed with everything in it, whatever its
// permissions have become, when the test ends.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp overwrites the X's in place, so the buffer must
        // be writable.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavi-test.XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
        path_ = pattern;
    }
    // A copy would delete the same folder a second time.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        // The iterator opens a subfolder only on increment, so the chmod before it lets the walk
        // descend. Symlinks are skipped because chmod would change their targets.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) chmod(it->path().c_str(), 0700);
        chmod(path_.c_str(), 0700);
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }
    // An absolute `name` replaces the folder's path.
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // A new regular file holding `text`; `name` is taken as bytes.
    std::filesystem::path write(const std::string& name, const std::string& text) const {
        const auto file = path_ / name;
        // O_EXCL makes an existing name fail instead of being overwritten.
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // A short write counts as failure.
        const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) close(fd);
        if (!written) throw std::system_error(errno, std::generic_category(), "write " + name);
        return file;
    }
    std::filesystem::path touch(const std::string& name) const { return write(name, ""); }

private:
    std::filesystem::path path_;
};

}  // namespace tavi
