/*
 * Checks the Linux file service against a real file system: each listing test lays out files,
 * links, pipes or permissions in a scratch folder and compares the returned entries with what
 * statx, readdir or /proc report. Later tests put the same service under FileGrabber through a
 * platform object, so the path from user-dirs.dirs to the list of recent files runs as a whole.
 * Those tests, and the ones for the standard and home folders, replace HOME and XDG_CONFIG_HOME
 * for the length of a scope, and the variables must be in place before the calls that depend on
 * them. Others watch the process itself: its threads, open descriptors and dirty memory.
 */
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include "files/FileGrabber.h"
#include "platform/linux/FileDescriptor.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/sim/SimPlatform.h"
#include "support/CaseNames.h"
#include "support/ScratchFolder.h"
#include "support/Unprivileged.h"

namespace tavi {
namespace {

using Names = std::vector<std::string>;

// Sorts by byte value because a directory has no promised order; a list written out as the
// expected result has to be in that same order.
Names namesOf(const std::vector<DirectoryEntry>& entries) {
    Names names;
    for (const auto& entry : entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

// For checks on single entries by name. Two entries of the same name would collapse into one here,
// so a test that cares about the count must check the size too.
std::map<std::string, DirectoryEntry> byName(const std::vector<DirectoryEntry>& entries) {
    std::map<std::string, DirectoryEntry> result;
    for (const auto& entry : entries) result[entry.name] = entry;
    return result;
}

// The reference the listing is compared with. A link is described itself, not its target. A failed
// call is recorded as a test failure and the caller goes on with the zeroed struct.
struct statx statOf(const std::filesystem::path& path) {
    struct statx info {};
    EXPECT_EQ(statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &info), 0) << path;
    return info;
}

// Gives 978307200.5 for 978307200 s and 500000000 ns. Near present-day times a double steps by
// about 0.24 microseconds, so the last nanosecond digits are lost, and an exact comparison holds
// only if the other side rounds the same way.
double seconds(const statx_timestamp& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9; }

// Leaves a socket entry in the folder: bind creates the name, and closing the descriptor does not
// remove it.
void makeSocket(const std::filesystem::path& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, so that at least one zero byte of the cleared address remains after the path
    // as its terminator.
    ASSERT_LT(path.native().size(), sizeof(address.sun_path));
    std::copy(path.native().begin(), path.native().end(), address.sun_path);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
}

// GoogleTest builds a new fixture object for each test, so no test sees entries another one made.
class LinuxFileSystemListing : public ::testing::Test {
protected:
    LinuxFileSystem files;
    ScratchFolder folder;
};

// Links, pipes, sockets and folders are listed, but not as regular files, not even the link whose
// target is one. Names with a leading dot are missing from the result altogether, which is why
// .dotfile is not expected.
TEST_F(LinuxFileSystemListing, TellsRegularFilesFromEverythingElseWithoutFollowingLinks) {
    folder.touch("file.txt");
    std::filesystem::create_directory(folder / "sub");
    std::filesystem::create_symlink(folder / "file.txt", folder / "link-to-file");
    std::filesystem::create_symlink(folder / "nowhere", folder / "dangling");
    // The link names itself, so anything that followed it would get an error instead of an entry.
    std::filesystem::create_symlink("loop", folder / "loop");
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0644), 0);
    makeSocket(folder / "sock");
    folder.touch(".dotfile");

    const auto listing = files.listDirectory(folder.path());
    ASSERT_TRUE(listing);
    EXPECT_EQ(namesOf(*listing), (Names{"dangling", "file.txt", "link-to-file", "loop", "pipe", "sock", "sub"}));
    for (const auto& [name, entry] : byName(*listing)) {
        EXPECT_EQ(entry.isRegularFile, name == "file.txt") << name;
        EXPECT_EQ(entry.isHidden, false) << name;
    }
}

// A program can set the modification time but not the inode change time, which the rename updates.
// The two dates therefore lie years apart, and swapping them cannot pass. The rename needs both
// scratch folders on one file system, as it fails across two.
TEST_F(LinuxFileSystemListing, AddedDateIsInodeChangeTimeAndModificationIsMtime) {
    ScratchFolder elsewhere;
    const auto downloaded = elsewhere.touch("movie.mp4");
    const timespec old[2] = {{978307200, 0}, {978307200, 500000000}};  // 2001-01-01, as a browser keeps it
    ASSERT_EQ(utimensat(AT_FDCWD, downloaded.c_str(), old, 0), 0);
    const auto beforeMove = std::chrono::system_clock::now();
    std::filesystem::rename(downloaded, folder / "movie.mp4");

    const auto listing = files.listDirectory(folder.path());
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->size(), 1u);
    const auto& entry = listing->front();
    const auto info = statOf(folder / "movie.mp4");
    // Exact equality is fair here: a half is representable in a double, and the fraction shows
    // that the nanoseconds are not dropped.
    EXPECT_EQ(entry.contentModificationDate, 978307200.5);
    ASSERT_TRUE(entry.addedToDirectoryDate);
    EXPECT_DOUBLE_EQ(*entry.addedToDirectoryDate, seconds(info.stx_ctime));
    // The move into the folder set it, within the kernel's coarse timestamp granularity.
    const double moved = std::chrono::duration<double>(beforeMove.time_since_epoch()).count();
    EXPECT_GT(*entry.addedToDirectoryDate, moved - 0.1);
}

TEST_F(LinuxFileSystemListing, NamesAreBytes) {
    // Any byte but a slash and zero may stand in a Linux file name. The names with percent signs,
    // # and ? would change if they went through URL decoding or parsing on the way. A hex escape
    // in the literal ends at the first character that is not a hex digit, so a digit or a letter
    // from a to f must not follow one directly.
    const Names odd = {"\xff\xfe not UTF-8",
                       "new\nline",
                       " leading and trailing ",
                       "100%",
                       "50%20off",
                       "#tag",
                       "what?",
                       "ไฟล์ภาษาไทย.pdf",
                       "back\\slash",
                       "tab\there",
                       "quote\"s",
                       "*?[glob]",
                       "é composé"};
    for (const auto& name : odd) folder.touch(name);
    const auto listing = files.listDirectory(folder.path());
    ASSERT_TRUE(listing);
    auto expected = odd;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesOf(*listing), expected);
    for (const auto& entry : *listing) {
        EXPECT_EQ(entry.isRegularFile, true) << entry.name;
    }
}

// Lines of the list match whole names byte for byte: "spaced " with its trailing space hides only
// that file, not "spaced". An empty line and a name that does not exist have no effect, and the
// last line counts although no newline ends it.
TEST_F(LinuxFileSystemListing, NamesInTheHiddenFileAreHidden) {
    for (const char* name : {"shown.txt", "secret.txt", "spaced ", "spaced", "ซ่อน.txt"}) folder.touch(name);
    folder.write(".hidden", "secret.txt\n\nmissing.txt\nspaced \nซ่อน.txt");
    const auto entries = byName(*files.listDirectory(folder.path()));
    // Five, because the list file itself starts with a dot and is not returned.
    ASSERT_EQ(entries.size(), 5u);
    for (const auto& [name, hidden] : std::map<std::string, bool>{
             {"shown.txt", false}, {"secret.txt", true}, {"spaced ", true}, {"spaced", false}, {"ซ่อน.txt", true}})
        EXPECT_EQ(entries.at(name).isHidden, hidden) << name;
}

TEST_F(LinuxFileSystemListing, HiddenFileThatIsNotARegularFileIsIgnoredWithoutBlocking) {
    folder.touch("a.txt");
    ASSERT_EQ(mkfifo((folder / ".hidden").c_str(), 0644), 0);  // opening it for reading would block
    auto listing = files.listDirectory(folder.path());
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->size(), 1u);
    EXPECT_EQ(listing->front().isHidden, false);

    // A folder takes a different path from the pipe: Linux lets it be opened for reading, and only
    // the read fails.
    std::filesystem::remove(folder / ".hidden");
    std::filesystem::create_directory(folder / ".hidden");
    listing = files.listDirectory(folder.path());
    ASSERT_TRUE(listing);
    EXPECT_EQ(namesOf(*listing), Names{"a.txt"});
}

// Unlike the listed entries, which are never followed, the list is read through its link. Its
// names apply to the folder that holds the link, not to the one that holds the target.
TEST_F(LinuxFileSystemListing, HiddenFileMayBeALinkToAList) {
    folder.touch("a.txt");
    folder.touch("b.txt");
    ScratchFolder elsewhere;
    elsewhere.write("list", "b.txt\n");
    std::filesystem::create_symlink(elsewhere / "list", folder / ".hidden");
    const auto entries = byName(*files.listDirectory(folder.path()));
    EXPECT_EQ(entries.at("a.txt").isHidden, false);
    EXPECT_EQ(entries.at("b.txt").isHidden, true);
}

// The result must be absent rather than an empty list, so that a caller can tell a failure from an
// empty folder. The cases are a missing name, a regular file, two links pointing at each other, a
// path that goes through a file, and the empty path, which must not be taken for the current
// folder.
TEST_F(LinuxFileSystemListing, FolderThatCannotBeListedGivesNothing) {
    const auto file = folder.touch("a-file");
    std::filesystem::create_symlink(folder / "loop-b", folder / "loop-a");
    std::filesystem::create_symlink(folder / "loop-a", folder / "loop-b");
    for (const auto& path :
         {folder / "missing", file, folder / "loop-a", folder / "a-file/below", std::filesystem::path()})
        EXPECT_FALSE(files.listDirectory(path)) << path;
}

// Only the folder asked for may be a link; links among its entries are still reported as links.
TEST_F(LinuxFileSystemListing, FolderThatIsALinkIsFollowed) {
    std::filesystem::create_directory(folder / "real");
    folder.touch("real/a.txt");
    std::filesystem::create_symlink(folder / "real", folder / "Downloads");
    const auto listing = files.listDirectory(folder / "Downloads");
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->size(), 1u);
    EXPECT_EQ(listing->front().name, "a.txt");
}

TEST_F(LinuxFileSystemListing, FolderTheUserMayNotReadGivesNothingOrNoUsableEntries) {
    // The scratch folder has to be open to other users, or the unprivileged run would fail on the
    // way in and never reach the modes under test.
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    for (const char* name : {"closed", "search-only", "names-only"}) {
        std::filesystem::create_directory(folder / name);
        folder.touch(std::string(name) + "/file.txt");
    }
    // The modes change only after the files exist, since a user without write and search
    // permission could not create them.
    chmod((folder / "closed").c_str(), 0);
    chmod((folder / "search-only").c_str(), 0111);
    chmod((folder / "names-only").c_str(), 0444);  // names can be read, their metadata cannot

    // Root passes permission checks, so the calls run as another user. Each failed check sets its
    // own bit: a result of 5 means that the closed folder was listed and that the names-only case
    // was wrong.
    const auto result = test::runUnprivileged([&] {
        int failures = 0;
        if (files.listDirectory(folder / "closed")) failures |= 1;
        if (files.listDirectory(folder / "search-only")) failures |= 2;
        const auto namesOnly = files.listDirectory(folder / "names-only");
        // The name must still come back, as one entry that is not a regular file and has no date.
        // An absent listing counts as a failure here.
        if (!namesOnly || namesOnly->size() != 1 || namesOnly->front().isRegularFile ||
            namesOnly->front().addedToDirectoryDate)
            failures |= 4;
        return failures;
    });
    if (!result) GTEST_SKIP() << "cannot drop root privileges to an unprivileged user here";
    EXPECT_EQ(*result, 0) << "bit 1: closed folder listed, 2: search-only listed, 4: unreadable metadata reported";
}

// The snapshot covers the dotted files too, and the folder itself as ".", whose times would change
// even if a file were created and removed again. It is sorted because two walks need not give the
// same order.
TEST_F(LinuxFileSystemListing, ReadsWithoutChangingAnything) {
    for (int i = 0; i < 50; ++i) folder.touch("file-" + std::to_string(i));
    folder.write(".hidden", "file-3\n");
    std::filesystem::create_directory(folder / "sub");
    // Everything but access times, which reading may update.
    const auto snapshot = [&] {
        std::vector<std::tuple<std::string, double, double, std::uint64_t, std::uint16_t>> state;
        const auto add = [&](const std::string& name, const std::filesystem::path& path) {
            const auto info = statOf(path);
            state.emplace_back(name, seconds(info.stx_mtime), seconds(info.stx_ctime), info.stx_size, info.stx_mode);
        };
        for (const auto& item : std::filesystem::directory_iterator(folder.path()))
            add(item.path().filename(), item.path());
        add(".", folder.path());
        std::sort(state.begin(), state.end());
        return state;
    };
    const auto before = snapshot();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the timestamp granularity
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(files.listDirectory(folder.path()));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(LinuxFileSystemListing, LargeFolderKeepsTheDirectoryOrder) {
    // Enough entries for the metadata to be read on several threads.
    for (int i = 0; i < 20000; ++i) {
        // Folders are mixed in at 0, 97, 194 and so on, 207 of the 20,000, so that an entry paired
        // with the metadata of another is likely to show as the wrong type.
        if (i % 97 == 0) std::filesystem::create_directory(folder / ("dir-" + std::to_string(i)));
        else folder.touch("f-" + std::to_string(i));
    }
    // The reference order comes from readdir on the unchanged folder, with the dotted names, "."
    // and ".." among them, left out as the listing leaves them out.
    Names directoryOrder;
    DIR* dir = opendir(folder.path().c_str());
    ASSERT_NE(dir, nullptr);
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') directoryOrder.push_back(entry->d_name);
    closedir(dir);

    const auto listing = files.listDirectory(folder.path());
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->size(), directoryOrder.size());
    for (std::size_t i = 0; i < listing->size(); ++i) {
        const auto& entry = (*listing)[i];
        ASSERT_EQ(entry.name, directoryOrder[i]) << i;
        const bool isDirectory = directoryOrder[i].starts_with("dir-");
        ASSERT_EQ(entry.isRegularFile, !isDirectory) << directoryOrder[i];
        if (!isDirectory) {
            // An empty date compares unequal to a number, so this also proves that the date is
            // there.
            ASSERT_EQ(entry.addedToDirectoryDate, seconds(statOf(folder / entry.name).stx_ctime)) << directoryOrder[i];
        }
    }
}

TEST_F(LinuxFileSystemListing, EntriesVanishingAndAppearingDuringListingsAreHarmless) {
    for (int i = 0; i < 3000; ++i) folder.touch("stable-" + std::to_string(i));
    std::atomic<bool> stop = false;
    // Each 1000 steps create churn-0 to churn-499 and then remove them: step 3 makes churn-3 and
    // step 503 unlinks it. Every seventh step also makes and removes a folder.
    std::thread churn([&] {
        for (int i = 0; !stop; ++i) {
            const auto name = folder / ("churn-" + std::to_string(i % 500));
            if (i % 1000 < 500) {
                close(open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            } else {
                unlink(name.c_str());
            }
            if (i % 7 == 0) {
                mkdir((folder / "churn-dir").c_str(), 0755);
                rmdir((folder / "churn-dir").c_str());
            }
        }
    });
    for (int round = 0; round < 20; ++round) {
        const auto listing = files.listDirectory(folder.path());
        ASSERT_TRUE(listing);
        // Whether a name added or removed during a directory read is returned is left open by
        // POSIX, so only the files that never change are counted and checked.
        std::size_t stable = 0;
        for (const auto& entry : *listing) {
            if (!entry.name.starts_with("stable-")) continue;
            ++stable;
            ASSERT_EQ(entry.isRegularFile, true) << entry.name;
            ASSERT_TRUE(entry.addedToDirectoryDate) << entry.name;
        }
        ASSERT_EQ(stable, 3000u);
    }
    stop = true;
    churn.join();
}

// Opening /proc/self/fd takes a descriptor that is counted as well. It adds one to each count, so
// the difference between two counts is still right.
int entriesIn(const char* folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

// The context switches of each of this process's listing helpers, by thread id.
std::map<std::string, std::string> listingHelperSwitches() {
    std::map<std::string, std::string> switches;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        // The kernel keeps at most 15 bytes of a thread name, and this one has 14. A thread that
        // ends during the walk reads as an empty name and is passed over.
        if (name != "listing helper") continue;
        std::ifstream status(task.path() / "status");
        // The voluntary and the involuntary count are joined as text, enough to tell whether
        // either has moved.
        std::string& counts = switches[task.path().filename()];
        for (std::string line; std::getline(status, line);)
            if (line.find("ctxt_switches") != std::string::npos) counts += line;
    }
    return switches;
}

// The listing returns without waiting for its helper threads, which then wait for the next
// listing: however many listings run, the helpers stay as many as the first one started, no
// descriptor of the folder stays open, and waiting helpers never wake.
TEST_F(LinuxFileSystemListing, HelpersStayFewQuietAndLeaveNoDescriptorBehind) {
    for (int i = 0; i < 5000; ++i) folder.touch("f-" + std::to_string(i));
    cpu_set_t cores;
    ASSERT_EQ(sched_getaffinity(0, sizeof(cores), &cores), 0);
    // The expected number is one less than the cores this thread may run on, and at most 7: 3 on 4
    // cores, 7 on 16, none on a single core. The affinity mask is used because it can be smaller
    // than the machine.
    const std::size_t helpers = std::min(7, CPU_COUNT(&cores) - 1);
    const int descriptors = entriesIn("/proc/self/fd");
    // Settled: every helper started (each starts the next) and done with the folder.
    const auto settled = [&] {
        // With a deadline, a helper that never starts or a descriptor that never closes ends in a
        // failed expectation below instead of a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((listingHelperSwitches().size() < helpers || entriesIn("/proc/self/fd") > descriptors) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    ASSERT_EQ(files.listDirectory(folder.path())->size(), 5000u);
    settled();
    EXPECT_EQ(listingHelperSwitches().size(), helpers);
    for (int round = 0; round < 10; ++round) ASSERT_EQ(files.listDirectory(folder.path())->size(), 5000u);
    settled();
    EXPECT_EQ(entriesIn("/proc/self/fd"), descriptors);

    const auto before = listingHelperSwitches();
    EXPECT_EQ(before.size(), helpers);
    // A helper that polled or woke on a timer shorter than this would raise its switch count.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(listingHelperSwitches(), before);
}

// The real file service under the core, for the whole road from the setting to the file list.
class RealFolderPlatform : public SimPlatform {
public:
    // Replaces the file service alone; whatever else the core asks for still comes from the
    // simulated platform.
    FileSystem& fileSystem() override { return linuxFiles; }
    LinuxFileSystem linuxFiles;
};

// Holds a variable at a value for one scope and then puts back what was there. It keeps the name
// as a pointer, so the name must outlive the object, as a string literal does.
class Environment {
public:
    Environment(const char* name, const std::string& value) : name_(name) {
        // Copied into a string before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    // Goes through the constructor so that the old value is saved, and then removes the variable,
    // because an empty variable and a missing one are separate cases.
    static Environment unset(const char* name) {
        Environment e(name, "");
        unsetenv(name);
        return e;
    }
    ~Environment() {
        // A variable that did not exist before is removed again, not left behind empty.
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(LinuxRecentFiles, NewestFinishedVisibleFilesOfTheConfiguredFolderOldestFirst) {
    ScratchFolder home;
    std::filesystem::create_directories(home / ".config");
    std::filesystem::create_directory(home / "ที่เก็บ");
    home.write(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/ที่เก็บ\"\n");
    const Environment homeVariable("HOME", home.path());
    const Environment config = Environment::unset("XDG_CONFIG_HOME");
    RealFolderPlatform platform;

    const auto folder = home / "ที่เก็บ";
    // Files are ranked by change time, so two made within one clock step would have no certain
    // order.
    const auto touchLater = [&](const std::string& name) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));  // distinct change times
        return home.touch("ที่เก็บ/" + name);
    };
    const auto first = touchLater("first \xff.pdf");
    const auto second = touchLater("second%20#?.png");
    touchLater("big.iso.crdownload");
    touchLater(".newest-but-dotted");
    touchLater("listed-hidden");
    // Made after the files, so these would head the list if folders, links or pipes counted.
    std::filesystem::create_directory(folder / "newest folder");
    std::filesystem::create_symlink(first, folder / "newest link");
    ASSERT_EQ(mkfifo((folder / "newest fifo").c_str(), 0644), 0);
    home.write("ที่เก็บ/.hidden", "listed-hidden\n");

    EXPECT_EQ(FileGrabber::folderURL(), folder);
    // A limit above the number of files returns them all, newest last. The smaller limit below
    // drops from the old end, which leaves only the second file.
    EXPECT_EQ(FileGrabber::recentFiles(999).paths(), (std::vector<std::filesystem::path>{first, second}));
    EXPECT_EQ(FileGrabber::recentFiles(1).paths(), (std::vector<std::filesystem::path>{second}));

    // A later rename into the folder makes the first file the newest.
    ScratchFolder elsewhere;
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    // Out and back under the same name: the path and contents stay the same, and only the change
    // time moves on.
    std::filesystem::rename(first, elsewhere / "parked");
    std::filesystem::rename(elsewhere / "parked", first);
    EXPECT_EQ(FileGrabber::recentFiles(1).paths(), (std::vector<std::filesystem::path>{first}));
}

// What this process has written to memory of its own (Private_Dirty of smaps_rollup), in kB.
long privateDirtyKb() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    // Reads word by word, so the header line and the other fields pass by until the label is met;
    // the next word is its number, as in "Private_Dirty: 1234 kB".
    for (std::string field; rollup >> field;) {
        long kb = 0;
        if (field == "Private_Dirty:" && rollup >> kb) return kb;
    }
    ADD_FAILURE() << "no Private_Dirty in /proc/self/smaps_rollup";
    return 0;
}

// A dial over a huge Downloads folder, 200,000 names of 255 bytes (the longest a name may be) or
// of 12: it lists the folder when it opens and again at the commit. Once their lists are gone,
// the process is back within 10 MB of where it was: a listing keeps only what it returns, and
// gives back what it took while reading (the helper threads it starts, once, included).
class LinuxRecentFilesMemory : public ::testing::TestWithParam<int> {};

TEST_P(LinuxRecentFilesMemory, AHugeFolderLeavesNoMemoryBehind) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator keeps what is freed, in quarantine";
#endif
    const int length = GetParam();
    ScratchFolder home;
    std::filesystem::create_directories(home / ".config");
    std::filesystem::create_directory(home / "Downloads");
    home.write(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
    constexpr int files = 200000;
    {
        // Opened once so that each file is created relative to it, without resolving the whole
        // path 200,000 times. The block closes it before memory is measured.
        const FileDescriptor downloads(open((home / "Downloads").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(downloads.isOpen());
        char name[256];
        std::memset(name, 'n', sizeof name);
        name[length] = '\0';
        for (int i = 0; i < files; ++i) {
            // Writes seven characters and a zero at index 7, which the next line turns back into
            // 'n' to rejoin the rest. With length 12 and i = 42 the name is "000042-nnnnn". The
            // length must be at least 8, or that line would overwrite the terminator.
            std::snprintf(name, 8, "%06d-", i);
            name[7] = 'n';
            const int file = openat(downloads.get(), name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            ASSERT_GE(file, 0) << name;
            close(file);
        }
    }
    const Environment homeVariable("HOME", home.path());
    const Environment config = Environment::unset("XDG_CONFIG_HOME");
    RealFolderPlatform platform;

    // Taken before the first listing, so that what the helper threads cost is part of the
    // difference.
    const long before = privateDirtyKb();
    {
        const FileList opened = FileGrabber::recentFiles(999);
        const FileList committed = FileGrabber::recentFiles(10);
        EXPECT_EQ(opened.size(), 999u);
        // Both listings must agree on the newest end: the ten asked for alone are the last ten of
        // the 999.
        EXPECT_EQ(committed.paths(), opened.last(10));
    }
    const long after = privateDirtyKb();
    std::printf("names of %d bytes: private dirty memory %ld kB before, %ld kB after (%+ld kB)\n", length, before,
                after, after - before);
    // In kB, so 10 MB. The long names alone come to about 51 MB, far more than the limit lets a
    // leftover list hide.
    EXPECT_LT(after - before, 10 * 1024);
}

// The short names fit inside a libstdc++ string, which holds up to 15 characters, while the long
// ones each need an allocation, so both ways of storing a name are measured.
INSTANTIATE_TEST_SUITE_P(NameLengths, LinuxRecentFilesMemory, ::testing::Values(255, 12),
                         [](const ::testing::TestParamInfo<int>& length) {
                             return "NamesOf" + std::to_string(length.param) + "Bytes";
                         });

struct StandardDirectoryCase {
    const char* what;
    std::optional<std::string> userDirs;  // nothing: no user-dirs.dirs file
    std::vector<std::string> downloads;   // relative to the home folder
    // An empty string stands for the home folder itself, and an empty list means that no folder is
    // expected.
    std::vector<std::string> desktop;
    friend void PrintTo(const StandardDirectoryCase& c, std::ostream* out) { *out << c.what; }
};

class LinuxStandardDirectories : public ::testing::TestWithParam<StandardDirectoryCase> {};

// The config folder lies outside the home folder, so looking in .config under HOME would find
// nothing and fail the cases that have a file.
TEST_P(LinuxStandardDirectories, FollowTheUserDirsOfTheConfigFolder) {
    ScratchFolder home;
    ScratchFolder config;
    if (GetParam().userDirs) config.write("user-dirs.dirs", *GetParam().userDirs);
    const Environment homeVariable("HOME", home.path());
    const Environment configVariable("XDG_CONFIG_HOME", config.path());
    const auto expect = [&](const std::vector<std::string>& relative) {
        std::vector<std::filesystem::path> result;
        // Appending an empty path would add a trailing slash and make a path unequal to the home
        // folder, so that case is handled apart.
        for (const auto& r : relative) result.push_back(r.empty() ? home.path() : home / r);
        return result;
    };
    LinuxFileSystem files;
    EXPECT_EQ(files.standardDirectories(StandardDirectory::Downloads), expect(GetParam().downloads)) << GetParam().what;
    EXPECT_EQ(files.standardDirectories(StandardDirectory::Desktop), expect(GetParam().desktop)) << GetParam().what;
}

// A missing file or a missing line gives no folder at all, not a guess such as Desktop under HOME.
// The value "$HOME/" has to come back as the home folder without its trailing slash.
INSTANTIATE_TEST_SUITE_P(
    UserDirs, LinuxStandardDirectories,
    ::testing::Values(StandardDirectoryCase{"no file", std::nullopt, {}, {}},
                      StandardDirectoryCase{"both",
                                            "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n",
                                            {"Downloads"},
                                            {"Desktop"}},
                      StandardDirectoryCase{"desktop is home, downloads elsewhere",
                                            "XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_DOWNLOAD_DIR=\"$HOME/ดาวน์โหลด\"\n",
                                            {"ดาวน์โหลด"},
                                            {""}},
                      StandardDirectoryCase{"only downloads", "XDG_DOWNLOAD_DIR=\"$HOME/dl\"\n", {"dl"}, {}}),
    test::NamedAfterWhat());

TEST(LinuxStandardDirectoriesConfig, DefaultsToTheConfigFolderUnderHomeAndIgnoresARelativeOne) {
    ScratchFolder home;
    std::filesystem::create_directories(home / ".config");
    home.write(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/from-default\"\n");
    const Environment homeVariable("HOME", home.path());
    LinuxFileSystem files;
    const std::vector<std::filesystem::path> expected = {home / "from-default"};
    {
        const Environment config = Environment::unset("XDG_CONFIG_HOME");
        EXPECT_EQ(files.standardDirectories(StandardDirectory::Downloads), expected);
    }
    {
        // A relative value must not be resolved against the working directory; it counts as if the
        // variable were not set.
        const Environment config("XDG_CONFIG_HOME", "relative/config");
        EXPECT_EQ(files.standardDirectories(StandardDirectory::Downloads), expected);
    }
}

TEST(LinuxHomeDirectory, IsHomeOrElseTheAccountsFolder) {
    // One service answers under three values of HOME, so the variable has to be read at each call
    // and not kept from the first. The value is passed on as bytes, even when it is not valid
    // UTF-8, and an empty one falls back to the account's folder just as a missing one does.
    LinuxFileSystem files;
    {
        const Environment home("HOME", "/home/ผู้ใช้ \xff");
        EXPECT_EQ(files.homeDirectory(), "/home/ผู้ใช้ \xff");
    }
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    {
        const Environment home = Environment::unset("HOME");
        EXPECT_EQ(files.homeDirectory(), account->pw_dir);
    }
    {
        const Environment home("HOME", "");
        EXPECT_EQ(files.homeDirectory(), account->pw_dir);
    }
}

}  // namespace
}  // namespace tavi
