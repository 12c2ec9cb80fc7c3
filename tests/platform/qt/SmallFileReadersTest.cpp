/*
 * Runs the thumbnail cache, the user-dirs lookup and the folder listing against different kinds of
 * file standing where each expects a small file. A test has place() put the parameter's kind at
 * the path, then reads through readWithoutBlocking(), which needs the path and the watch that
 * place() leaves behind. The outcome is compared with readable(): the contents count for a link to
 * a regular file and are ignored otherwise.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

#include "platform/linux/LinuxFileSystem.h"
#include "platform/qt/FreedesktopThumbnailCache.h"
#include "support/FileKinds.h"
#include "support/ScratchFolder.h"

namespace tavi {
namespace {

using test::FileKind;

// Each place the agent reads a small file of someone else's, with what stands there: only a
// regular file, reached directly or through a link, is read; anything else is as if it were not
// there, and reading never blocks or grows without end.
class SmallFileReaders : public ::testing::TestWithParam<FileKind> {
protected:
    void TearDown() override {
        // A variable saved as nullopt was not set before the test, so it is removed again rather
        // than left empty.
        for (const auto& [name, value] : environment)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    bool readable() const { return GetParam() == FileKind::linkToRegularFile; }

    void place(const std::filesystem::path& at, const std::string& contents) {
        if (!test::placeFile(GetParam(), at, contents, elsewhere)) GTEST_SKIP() << "needs root to make a device node";
        fifo = at;
        watch = std::make_unique<test::OpenWatch>(GetParam(), at);
    }
    // Runs `read` on a thread of its own, failing the test if it blocks.
    void readWithoutBlocking(const std::function<void()>& read) {
        EXPECT_TRUE(test::endsWithoutBlockingOrSwelling(read, fifo)) << "blocked or swelled";
        EXPECT_FALSE(watch->sawOpen()) << "something that is not a regular file was opened";
    }

    // What the tests change, to be put back.
    std::map<std::string, std::optional<std::string>> environment = [] {
        // Filled while the fixture is constructed, before a test body calls setenv. The values are
        // copied because getenv's pointer may not survive a later setenv.
        std::map<std::string, std::optional<std::string>> saved;
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            saved[name] = std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt;
        return saved;
    }();
    ScratchFolder home;
    ScratchFolder elsewhere;
    std::filesystem::path fifo;
    std::unique_ptr<test::OpenWatch> watch;
};

TEST_P(SmallFileReaders, ThumbnailCacheEntry) {
    const auto picture = home.write("picture.jpg", "not decoded: the cache answers");
    struct stat info {};
    // The entry must carry the picture's own URI and modification time; otherwise it could be
    // turned down as stale, whatever kind of file holds it.
    ASSERT_EQ(stat(picture.c_str(), &info), 0);
    const std::string uri = FreedesktopThumbnailCache::fileURI(picture);
    QImage thumbnail(128, 96, QImage::Format_ARGB32);
    thumbnail.fill(Qt::green);
    thumbnail.setText("Thumb::URI", QString::fromStdString(uri));
    thumbnail.setText("Thumb::MTime", QString::number(info.st_mtime));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(thumbnail.save(&buffer, "png"));

    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    const std::string md5 =
        QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5).toHex().toStdString();
    place(home / ("cache/thumbnails/normal/" + md5 + ".png"), png.toStdString());

    QImage found;
    readWithoutBlocking([&] { found = FreedesktopThumbnailCache().find(picture, 88); });
    EXPECT_EQ(!found.isNull(), readable());
}

TEST_P(SmallFileReaders, UserDirsFile) {
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    // $HOME stands for the folder set above, so the expected result is the scratch home plus the
    // non-ASCII name. When the file is not read the list is empty, with no default folder in its
    // place.
    place(home / "config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/ดาวน์โหลด\"\n");

    std::vector<std::filesystem::path> folders;
    readWithoutBlocking([&] { folders = LinuxFileSystem().standardDirectories(StandardDirectory::Downloads); });
    EXPECT_EQ(folders, readable() ? std::vector{home / "ดาวน์โหลด"} : std::vector<std::filesystem::path>{});
}

TEST_P(SmallFileReaders, HiddenFile) {
    home.touch("shown.txt");
    home.touch("secret.txt");
    place(home / ".hidden", "secret.txt\n");

    std::optional<std::vector<DirectoryEntry>> listing;
    readWithoutBlocking([&] { listing = LinuxFileSystem().listDirectory(home.path()); });
    // The listing must succeed for every kind; only the hidden flag of secret.txt depends on
    // .hidden.
    ASSERT_TRUE(listing);
    std::map<std::string, std::optional<bool>> hidden;
    for (const auto& entry : *listing) hidden[entry.name] = entry.isHidden;
    // An entry missing from the listing would give nullopt, which equals neither false nor true,
    // so these checks also prove that both files were listed.
    EXPECT_EQ(hidden["shown.txt"], false);
    EXPECT_EQ(hidden["secret.txt"], readable());
}

INSTANTIATE_TEST_SUITE_P(Kinds, SmallFileReaders, test::allFileKinds, test::fileKindName);

}  // namespace
}  // namespace tavi
