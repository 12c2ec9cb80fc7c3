/*
 * Loads thumbnails for a simulated Downloads folder whose four entries are real files in a
 * temporary directory, and checks the order and the origin of the images. The test writes the
 * files and one cache entry, hands the listing to the simulated file system, starts the load and
 * runs the queue itself until the callback delivers. The decodable picture gets a scaled
 * thumbnail, the PDF its cached page, and the other two an icon.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "files/FileGrabber.h"
#include "platform/qt/FreedesktopThumbnailCache.h"
#include "platform/qt/QtFileIcons.h"
#include "platform/qt/QtImageData.h"
#include "platform/qt/QtThumbnailGenerator.h"
#include "platform/sim/SimPlatform.h"
#include "support/DesktopTest.h"

namespace tavi {
namespace {

// The simulated platform with the desktop's thumbnail service and file icons: the loader's
// whole road over real files, with the listing and the main queue still in the test's hands.
class PlatformWithDesktopThumbnails : public SimPlatform {
public:
    // Only the icons are real here. The member is public so that the test can ask the same object
    // for the icon it expects.
    class Icons : public SimWorkspace {
    public:
        Image iconForFile(const std::filesystem::path& file) override { return icons.iconForFile(file); }
        QtFileIcons icons;
    };

    ThumbnailGenerator& thumbnailGenerator() override { return desktopThumbnails; }
    Workspace& workspace() override { return desktopIcons; }

    QtThumbnailGenerator desktopThumbnails;
    Icons desktopIcons;
};

TEST(ThumbnailLoaderOnTheDesktop, PicturesAndCachedFilesGetThumbnailsAndTheRestTheirIcons) {
    test::desktopPlatform();
    QTemporaryDir folder, cache;
    // Set before the platform is made, so the cache entries come from this temporary folder and
    // not from the user's own cache.
    setenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()).constData(), 1);
    PlatformWithDesktopThumbnails sim;

    const auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return std::filesystem::path(QFile::encodeName(file.fileName()).toStdString());
    };
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(Qt::red);
    photo.save(folder.filePath("photo.jpg"), "jpeg");
    const std::vector<std::filesystem::path> oldestFirst = {
        put("broken.png", "\x89PNG\r\n\x1a\nnot really"),
        put("report.pdf", "%PDF-1.4"),
        std::filesystem::path(QFile::encodeName(folder.filePath("photo.jpg")).toStdString()),
        put("archive.zip", "PK\x03\x04"),
    };

    // A file manager has seen the PDF.
    struct stat info {};
    // The cached page has to match the PDF's modification time, so the time is taken after the
    // file is written.
    stat(oldestFirst[1].c_str(), &info);
    const std::string uri = FreedesktopThumbnailCache::fileURI(oldestFirst[1]);
    QImage page(96, 128, QImage::Format_RGB32);
    page.fill(Qt::green);
    page.setText("Thumb::URI", QString::fromStdString(uri));
    page.setText("Thumb::MTime", QString::number(info.st_mtime));
    QDir().mkpath(cache.filePath("thumbnails/normal"));
    const QByteArray md5 = QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5).toHex();
    ASSERT_TRUE(page.save(cache.filePath("thumbnails/normal/" + md5 + ".png")));

    std::vector<DirectoryEntry> entries;
    double date = 1000;
    // Dates run from 1000 to 1003 in list order and results come newest first: result 0 is
    // archive.zip, oldestFirst[3], and result 3 is broken.png, oldestFirst[0].
    for (const auto& file : oldestFirst) entries.push_back({file.filename(), date++, std::nullopt, true, false});
    const std::filesystem::path downloads = QFile::encodeName(folder.path()).toStdString();
    sim.files.standard[StandardDirectory::Downloads] = {downloads};
    sim.files.folders[downloads] = entries;

    std::optional<std::vector<Image>> received;
    FileGrabber::loadThumbnails(10, 44, [&](std::vector<Image> images) { received = std::move(images); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!received && std::chrono::steady_clock::now() < deadline) {
        // Main queue work runs only when the test runs it. The deadline turns a load that never
        // delivers into a failure instead of a hang.
        sim.queue.runUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(received);
    ASSERT_EQ(received->size(), 4u);

    const auto pixelsOf = [](const Image& image) {
        auto* data = image.as<QtImageData>();
        return data ? data->image : QImage();
    };
    const auto pixels = [&](std::size_t i) { return pixelsOf((*received)[i]); };
    EXPECT_EQ(pixels(0), pixelsOf(sim.desktopIcons.icons.iconForFile(oldestFirst[3]))) << "archive.zip: its icon";
    // The longer side is 88, twice the 44 asked for, and the proportions are kept: 800x600 becomes
    // 88x66, and the 96x128 page below becomes 66x88.
    EXPECT_EQ(pixels(1).size(), QSize(88, 66)) << "photo.jpg: a thumbnail";
    // A threshold rather than an exact red, since JPEG is lossy.
    EXPECT_GT(qRed(pixels(1).pixel(40, 30)), 200);
    EXPECT_EQ(pixels(2).size(), QSize(66, 88)) << "report.pdf: the cached page";
    EXPECT_GT(qGreen(pixels(2).pixel(30, 40)), 200);
    EXPECT_FALSE(pixels(3).isNull()) << "broken.png: an icon";
    EXPECT_EQ(pixels(3).size(), QSize(QtFileIcons::pixelSize, QtFileIcons::pixelSize));
}

}  // namespace
}  // namespace tavi
