/*
 * Runs QtSettings on a real INI file and compares raw bytes, since what a write leaves alone
 * matters as much as what it changes. integer() has three answers: 0 for an absent key, the number
 * for a whole decimal one, and nullopt for any other text. setInteger() takes turns with other
 * processes through a lock file beside the file it edits, and changes one line or adds one to
 * [General]. The parameterised suites put other kinds of file in the place of the settings file or
 * of its lock.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/linux/SmallFile.h"
#include "platform/qt/QtSettings.h"
#include "support/DesktopTest.h"
#include "support/FileKinds.h"
#include "support/ScratchFolder.h"

namespace tavi {
namespace {

// Each test keeps its settings file under a fresh XDG_CONFIG_HOME.
class QtSettingsTest : public ::testing::Test {
protected:
    // gtest builds a new fixture, and so a new folder, for each test; the 1 makes setenv replace
    // the value the previous test left.
    void SetUp() override {
        test::desktopPlatform();
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    }
    std::filesystem::path file() const { return config / "tavi/tavi.conf"; }
    // The lock's name is a dot, the edited file's own name and .lock; for a linked file named
    // "real file" it is ".real file.lock", beside that file.
    std::filesystem::path lockFile() const { return config / "tavi/.tavi.conf.lock"; }
    // A fresh folder has no tavi directory yet. The stream is a temporary, closed at the end of
    // its statement, so the text is written out before the caller goes on.
    void writeFile(const std::string& text) {
        std::filesystem::create_directories(file().parent_path());
        std::ofstream(file()) << text;
    }
    static std::string contentsOf(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string readFile() const { return contentsOf(file()); }

    ScratchFolder config;
};

TEST_F(QtSettingsTest, AbsentKeyReadsZeroAndWritesPersist) {
    {
        // The inner scope ends the first object, so the second can only get the values from the
        // file.
        QtSettings settings;
        EXPECT_EQ(settings.integer("shakeMode"), 0);
        settings.setInteger("sourceFolder", 1);
        settings.setInteger("shakeMode", -7);
    }
    QtSettings again;
    EXPECT_EQ(again.integer("sourceFolder"), 1);
    EXPECT_EQ(again.integer("shakeMode"), -7);
    EXPECT_EQ(readFile(), "[General]\nsourceFolder=1\nshakeMode=-7\n");
}

TEST_F(QtSettingsTest, ForeignValuesAreReadAsStoredAndNeverRewritten) {
    const std::string original = "[General]\nshakeMode=abc\nsourceFolder=7\nother=x\n";
    writeFile(original);
    {
        QtSettings settings;
        EXPECT_EQ(settings.integer("shakeMode"), std::nullopt);  // not a number
        EXPECT_EQ(settings.integer("sourceFolder"), 7);
    }
    EXPECT_EQ(readFile(), original);
}

TEST_F(QtSettingsTest, CorruptFileReadsAsAbsent) {
    writeFile("\x01\x02 not an ini [[[ =\n");
    QtSettings settings;
    EXPECT_EQ(settings.integer("shakeMode"), 0);
    EXPECT_EQ(settings.integer("sourceFolder"), 0);
}

// Only a whole decimal number in 64 bits is an integer; anything else is there but is not one.
TEST_F(QtSettingsTest, StoredTextReadsAsTheIntegerItSpellsOrAsNone) {
    // 9223372036854775808 is one past the signed 64-bit limit and must not be clamped;
    // 18446744073709551617 is 2^64 + 1 and would wrap to 1. 007 is decimal, not octal. The last
    // three rows spell other keys or a comment, so shakeMode reads as absent.
    const struct {
        const char* line;
        std::optional<std::int64_t> read;
    } cases[] = {
        {"shakeMode=2", 2},
        {"  shakeMode = 1 \r", 1},
        {"shakeMode=-1", -1},
        {"shakeMode=007", 7},
        {"shakeMode=9223372036854775807", INT64_MAX},
        {"shakeMode=-9223372036854775808", INT64_MIN},
        {"shakeMode=9223372036854775808", std::nullopt},
        {"shakeMode=18446744073709551617", std::nullopt},
        {"shakeMode=abc", std::nullopt},
        {"shakeMode=2.0", std::nullopt},
        {"shakeMode=+2", std::nullopt},
        {"shakeMode=0x2", std::nullopt},
        {"shakeMode=2 2", std::nullopt},
        {"shakeMode=", std::nullopt},
        {"shakeMode=\"2\"", std::nullopt},
        {"ShakeMode=2", 0},
        {"shakeModes=2", 0},
        {"; shakeMode=2", 0},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(file());
        writeFile(std::string("[General]\n") + c.line + "\n");
        EXPECT_EQ(QtSettings().integer("shakeMode"), c.read) << c.line;
    }
}

TEST_F(QtSettingsTest, AWriteChangesOnlyItsKeysValueAndKeepsEveryOtherByte) {
    const std::string before =
        "; written by hand\n"
        "[General]\n"
        "# my favourite\n"
        "shakeMode = 0   \n"
        "odd key without equals\n"
        "name=caf\xe9 \xff\xfe\n"
        "sourceFolder=7\n"
        "\n"
        "[Other]\n"
        "shakeMode=1\n"
        "zzz=1\n";
    writeFile(before);
    chmod(file().c_str(), 0640);
    QtSettings settings;
    settings.setInteger("shakeMode", 2);
    std::string expected = before;
    // 13 is the length of "shakeMode = 0", so the blanks around the sign and the three after the
    // value are expected to survive. find stops at the first match, in [General], which leaves the
    // line in [Other] alone.
    expected.replace(expected.find("shakeMode = 0"), 13, "shakeMode = 2");
    EXPECT_EQ(readFile(), expected);

    settings.setInteger("brandNew", 5);
    // 15 is the length of the sourceFolder line with its newline. The new key goes after the
    // section's last entry; at the end of the file it would belong to [Other].
    expected.insert(expected.find("sourceFolder=7\n") + 15, "brandNew=5\n");
    EXPECT_EQ(readFile(), expected);

    struct stat info {};
    ASSERT_EQ(stat(file().c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits. A write that puts a new file in
    // place of the old has to carry 0640 over.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(settings.integer("sourceFolder"), 7) << "a foreign value is never rewritten";
    for (const auto& entry : std::filesystem::directory_iterator(file().parent_path()))
        EXPECT_TRUE(entry.path() == file() || entry.path() == lockFile()) << "left behind: " << entry.path();
    EXPECT_EQ(std::filesystem::file_size(lockFile()), 0u) << "the lock file stays empty";
}

TEST_F(QtSettingsTest, AWriteThroughAChainOfLinksUpdatesTheFileTheyLeadTo) {
    ScratchFolder dotfiles;
    const auto real = dotfiles.write("tavi.conf", "[General]\nsourceFolder=0\n");
    // A relative link is resolved from the folder it is in, so this leads to the tavi.conf in
    // dotfiles and not to the one in the config folder, which is itself a link.
    std::filesystem::create_symlink("tavi.conf", dotfiles / "middle");
    std::filesystem::create_directories(file().parent_path());
    std::filesystem::create_symlink(dotfiles / "middle", file());
    const auto linkBefore = test::stateOf(file());

    QtSettings().setInteger("sourceFolder", 1);
    // Renaming a new file onto the link would replace the link and leave the real file with its
    // old value.
    EXPECT_EQ(test::stateOf(file()), linkBefore);
    EXPECT_TRUE(std::filesystem::is_symlink(dotfiles / "middle"));
    EXPECT_EQ(contentsOf(real), "[General]\nsourceFolder=1\n");
    EXPECT_EQ(QtSettings().integer("sourceFolder"), 1);
}

class QtSettingsInPlaceOfTheFile : public QtSettingsTest, public ::testing::WithParamInterface<test::FileKind> {};

// Whatever stands in the file's place: reading it never blocks or grows without end, and a write
// either goes to the regular file a link leads to or leaves everything as it was.
TEST_P(QtSettingsInPlaceOfTheFile, IsReadOnlyIfRegularAndReplacedNever) {
    ScratchFolder elsewhere;
    const std::string contents = "[General]\nsourceFolder=1\n";
    if (!test::placeFile(GetParam(), file(), contents, elsewhere)) GTEST_SKIP() << "needs root to make a device node";
    // Of all the kinds only the link to a regular file gives its value; the rest read 0, as an
    // absent file does, the huge regular file included.
    const bool readable = GetParam() == test::FileKind::linkToRegularFile;
    const auto before = test::stateOf(file());
    const test::OpenWatch watch(GetParam(), file());

    std::optional<std::int64_t> read;
    EXPECT_TRUE(test::endsWithoutBlockingOrSwelling([&] { read = QtSettings().integer("sourceFolder"); }, file()));
    EXPECT_EQ(read, readable ? 1 : 0);

    EXPECT_TRUE(test::endsWithoutBlockingOrSwelling([&] { QtSettings().setInteger("shakeMode", 2); }, file()));
    EXPECT_EQ(test::stateOf(file()), before) << "the file's place is left as it was";
    EXPECT_FALSE(watch.sawOpen()) << "something that is not a regular file was opened";
    if (readable) {
        EXPECT_EQ(contentsOf(elsewhere / "real file"), contents + "shakeMode=2\n");
    }
    if (GetParam() == test::FileKind::huge) {
        std::string start(contents.size(), '\0');
        std::ifstream(file(), std::ios::binary).read(start.data(), start.size());
        EXPECT_EQ(start, contents);
    }
    const auto device = test::zeroDevice(elsewhere);
    EXPECT_TRUE(std::filesystem::is_character_file(device)) << device << " is left as it was";
    for (const auto& folder : {file().parent_path(), elsewhere.path()})
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (readable && entry.path().filename() == ".real file.lock") continue;  // the lock beside the real file
            EXPECT_NE(entry.path().filename().native()[0], '.') << "a temporary is left behind: " << entry.path();
        }
    EXPECT_FALSE(std::filesystem::exists(lockFile())) << "no lock is made beside what is never edited";
}

INSTANTIATE_TEST_SUITE_P(Kinds, QtSettingsInPlaceOfTheFile, test::allFileKinds, test::fileKindName);

// Two agents of one user (two displays) each setting a key of their own, again and again, at the
// same time: without turns, one's read of the file could come before the other's rename, and its
// own rename would then drop the other's last value.
TEST_F(QtSettingsTest, TwoProcessesWritingAtOnceBothKeepTheirLastValue) {
    writeFile("; the user's line\n[General]\nsourceFolder=0\n");
    constexpr int writes = 200;
    QtSettings settings;  // made here: a child of a threaded process keeps to plain calls
    pid_t writers[2] = {};
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            // Each process has its own key, so a lost update shows: writing back an old copy of
            // the file would take the other's key back to an earlier number.
            const std::string key = w == 0 ? "first" : "second";
            for (int i = 1; i <= writes; ++i) settings.setInteger(key, i);
            _exit(0);
        }
    }
    for (const pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // This object was made before the children wrote, so integer() has to read the file as it is
    // now.
    EXPECT_EQ(settings.integer("first"), writes);
    EXPECT_EQ(settings.integer("second"), writes);
    EXPECT_EQ(settings.integer("sourceFolder"), 0);
    EXPECT_EQ(readFile().rfind("; the user's line\n", 0), 0u) << readFile();
}

// Whoever holds the lock for longer than an edit takes (a stuck program of the user's) delays a
// write by a few seconds, never for ever, and the file is then left as it was.
TEST_F(QtSettingsTest, AWriteGivesUpOnALockHeldTooLongAndTouchesNothing) {
    writeFile("[General]\nsourceFolder=1\n");
    QtSettings().setInteger("shakeMode", 1);  // makes the lock file
    // flock ties the lock to this one open of the file, so it shuts out QtSettings even within the
    // same process, and closing the descriptor frees it.
    const int holder = open(lockFile().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    const auto start = std::chrono::steady_clock::now();
    QtSettings().setInteger("shakeMode", 2);
    const auto waited = std::chrono::steady_clock::now() - start;
    close(holder);
    // The lower bound shows that the write kept waiting for the lock, the upper one that it gave
    // up; the value 2 is then dropped and 1 stays.
    EXPECT_GE(waited, std::chrono::seconds(2));
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_EQ(readFile(), "[General]\nsourceFolder=1\nshakeMode=1\n");
    QtSettings().setInteger("shakeMode", 3);
    EXPECT_EQ(QtSettings().integer("shakeMode"), 3) << "the lock is free again";
}

class QtSettingsInPlaceOfTheLock : public QtSettingsTest, public ::testing::WithParamInterface<test::FileKind> {};

// Whatever stands at the lock file's name is neither followed nor opened unless it is a regular
// file; the write is then refused and every file left as it was.
TEST_P(QtSettingsInPlaceOfTheLock, IsUsedOnlyIfRegular) {
    ScratchFolder elsewhere;
    const std::string contents = "[General]\nsourceFolder=1\n";
    writeFile(contents);
    if (!test::placeFile(GetParam(), lockFile(), "", elsewhere)) GTEST_SKIP() << "needs root to make a device node";
    // Here the huge file is the one that works, being a regular file whose size does not matter to
    // a lock. A link to a regular file is refused, though in the settings file's own place it is
    // followed.
    const bool usable = GetParam() == test::FileKind::huge;
    const auto before = test::stateOf(lockFile());
    const test::OpenWatch watch(GetParam(), lockFile());

    EXPECT_TRUE(test::endsWithoutBlockingOrSwelling([&] { QtSettings().setInteger("shakeMode", 2); }, lockFile()));
    EXPECT_EQ(test::stateOf(lockFile()), before) << "the lock's place is left as it was";
    EXPECT_FALSE(watch.sawOpen()) << "something that is not a regular file was opened";
    EXPECT_EQ(readFile(), usable ? contents + "shakeMode=2\n" : contents);
    // Opening a dangling link in a mode that creates files would make its target, here the file
    // named "nothing".
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "nothing")) << "a dangling link's target was made";
    if (GetParam() == test::FileKind::linkToRegularFile) {
        EXPECT_EQ(contentsOf(elsewhere / "real file"), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, QtSettingsInPlaceOfTheLock, test::allFileKinds, test::fileKindName);

}  // namespace
}  // namespace tavi
