/*
 * Checks the icons that QtFileIcons gives to files, by writing small files into a temporary folder
 * and looking at the pixels or comparing the images. It covers known and unknown types, the page
 * drawn by the code itself, and icons from an installed theme. Two tests ask one shared
 * QtFileIcons from eight threads at once and expect equal images for files of one type.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QIcon>
#include <QTemporaryDir>
#include <thread>
#include <vector>

#include "platform/qt/QtFileIcons.h"
#include "platform/qt/QtImageData.h"
#include "support/DesktopTest.h"

namespace tavi {
namespace {

// Counts pixels with alpha above 200 of 255, so faint shadows and soft edges do not pass for a
// visible icon. A null image gives 0.
int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 200;
    return count;
}

class QtFileIconsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::desktopPlatform();
        ASSERT_TRUE(folder.isValid());
    }
    // Returns the name in the encoding Qt uses for files, so the path has the same bytes as the
    // file on disk.
    std::filesystem::path put(const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QFile::encodeName(file.fileName()).toStdString();
    }
    static QImage pixelsOf(const Image& icon) {
        auto* data = icon.as<QtImageData>();
        // An icon without Qt image data becomes a null image, which the callers' isNull checks
        // report.
        return data ? data->image : QImage();
    }

    QTemporaryDir folder;
    QtFileIcons icons;
};

TEST_F(QtFileIconsTest, EveryFileGetsAVisibleIconWhetherTheThemeKnowsItsTypeOrNot) {
    for (const auto& file : {put("report.pdf", "%PDF-1.4\n"), put("notes.txt", "hello"), put("data.qqqzz", "?"),
                             put("README", "plain words"), put("archive.tar.gz", "\x1f\x8b")}) {
        SCOPED_TRACE(file.filename().string());
        const QImage icon = pixelsOf(icons.iconForFile(file));
        ASSERT_FALSE(icon.isNull());
        // At least a tenth of the area must be solid, which a blank image of the right size would
        // fail.
        EXPECT_GT(opaquePixels(icon), icon.width() * icon.height() / 10);
    }
    // A path with no file behind it still has to give an icon.
    EXPECT_FALSE(icons.iconForFile("/nowhere/gone.pdf").isEmpty());
}

TEST_F(QtFileIconsTest, TheDrawnIconIsAPageThatShowsTheExtension) {
    const QImage plain = QtFileIcons::drawnDocumentIcon({});
    const QImage pdf = QtFileIcons::drawnDocumentIcon("PDF");
    EXPECT_EQ(plain.size(), QSize(QtFileIcons::pixelSize, QtFileIcons::pixelSize));
    EXPECT_GT(opaquePixels(plain), plain.width() * plain.height() / 3);
    EXPECT_EQ(qAlpha(plain.pixel(2, 2)), 0) << "the page leaves a margin";
    EXPECT_NE(plain, pdf) << "the extension is written on the page";
}

TEST_F(QtFileIconsTest, IconsOfOneTypeAreMadeOnceAndSafelyFromManyThreads) {
    std::vector<std::filesystem::path> files;
    // Numbers 0, 3, 6 and 9 get the ending zzq and the other eight get pdf, so both types are
    // asked for in turn.
    for (int i = 0; i < 12; ++i) files.push_back(put(QString("file%1.%2").arg(i).arg(i % 3 ? "pdf" : "zzq"), "x"));
    // Sized before the threads start: each thread appends only to its own vector, so the results
    // need no lock.
    std::vector<std::vector<Image>> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&] {
            for (const auto& file : files) result.push_back(icons.iconForFile(file));
        });
    for (auto& thread : threads) thread.join();
    for (const auto& result : results)
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_FALSE(result[i].isEmpty());
            // File 0 stands for the zzq type and file 1 for pdf. Every result from all threads is
            // compared with the first thread's icon of that type.
            EXPECT_EQ(result[i], results[0][i % 3 ? 1 : 0]) << "one image per type";
        }
}

TEST_F(QtFileIconsTest, WithAnIconThemeItsIconsAreRenderedFromWorkerThreads) {
    QIcon::setThemeName("Adwaita");
    // Without the theme the comparison below would have nothing to show, so the test is skipped.
    if (QIcon::fromTheme("text-x-generic").isNull()) GTEST_SKIP() << "no Adwaita icon theme here";
    const auto pdf = put("paper.pdf", "%PDF-1.4\n");
    std::vector<Image> rendered(8);
    std::vector<std::thread> threads;
    // All threads ask for the same file, so they compete for the same icon, while each writes to
    // its own element.
    for (auto& icon : rendered) threads.emplace_back([&] { icon = icons.iconForFile(pdf); });
    for (auto& thread : threads) thread.join();
    const QImage theme = pixelsOf(rendered[0]);
    ASSERT_FALSE(theme.isNull());
    // Differing from the drawn page shows that the icon did not come from the fallback drawing.
    EXPECT_NE(theme, QtFileIcons::drawnDocumentIcon("PDF"));
    EXPECT_GT(opaquePixels(theme), theme.width() * theme.height() / 4);
    for (const auto& icon : rendered) EXPECT_EQ(icon, rendered[0]);
}

}  // namespace
}  // namespace tavi
