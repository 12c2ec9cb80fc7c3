#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "platform/qt/FreedesktopThumbnailCache.h"
#include "platform/qt/QtFileIcons.h"
#include "platform/qt/QtImageData.h"
#include "platform/qt/QtThumbnailGenerator.h"
#include "support/DesktopTest.h"

namespace tavi {
namespace {

using namespace std::chrono_literals;

// Left half red, right half blue: shows both the size and which way round the picture is.
QImage twoColourPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

// For PNG the quality is the compression: 0 compresses most.
QByteArray encoded(const QImage& image, const char* format, bool progressive = false, int quality = 90) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytes;
}

// Qt writes no GIF, so here is the smallest honest encoder: a two-colour palette and LZW codes
// that never grow past three bits, because a clear code comes before every pair of pixels.
QByteArray gifOf(const QImage& picture) {
    const auto le16 = [](int v) { return QByteArray(1, char(v & 0xff)) + char(v >> 8); };
    // In 0x81 the top bit announces a global palette and the low three bits, 1, give its size as
    // 2^(1+1) = 4 colours of three bytes, hence the 12 bytes that follow.
    QByteArray gif = "GIF89a" + le16(picture.width()) + le16(picture.height()) + QByteArray("\x81\x00\x00", 3);
    gif += QByteArray("\xff\x00\x00\x00\x00\xff\x00\x00\x00\x00\x00\x00", 12);  // red, blue, black, black
    gif += '\x2c' + le16(0) + le16(0) + le16(picture.width()) + le16(picture.height()) + '\x00';
    gif += '\x02';  // minimum code size: clear is 4, end is 5

    QByteArray codes;
    unsigned bits = 0, count = 0;
    const auto putCode = [&](unsigned code) {
        // Codes are packed from the lowest bit up. For 4, 0, 1 the bits become 4 + 0 + 64 = 0x44
        // with nine of them waiting: one byte goes out and one bit stays for the next code.
        bits |= code << count;
        for (count += 3; count >= 8; count -= 8, bits >>= 8) codes += char(bits & 0xff);
    };
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x, ++n) {
            // After a clear code the first pixel adds no table entry and the second adds entry 6,
            // so the table never reaches 8, where codes would widen to four bits.
            if (n % 2 == 0) putCode(4);
            // Only the red channel decides, so white also becomes palette entry 0 and is encoded
            // as red.
            putCode(qRed(picture.pixel(x, y)) > 128 ? 0 : 1);
        }
    putCode(5);
    if (count) codes += char(bits & 0xff);
    // GIF data comes in blocks with a one-byte length, so 255 bytes is the most one can hold; a
    // block of length zero, added at the return, ends the list.
    for (int at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif += char(block.size()) + block;
    }
    return gif + QByteArray("\x00\x3b", 2);
}

// 100000 is 0x000186A0 and gives the bytes 00 01 86 A0, the order PNG uses for its numbers.
std::string bigEndian(std::uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// A PNG chunk with its real CRC, so that libpng gets as far as the pixels.
std::string pngChunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size());
    // The length counts the data alone, while the CRC covers the type and the data.
    return bigEndian(static_cast<std::uint32_t>(data.size())) + body + bigEndian(static_cast<std::uint32_t>(crc));
}

// 200 bytes that claim 100000 × 100000 pixels.
QByteArray pngBomb() {
    // After width and height come eight bits a channel, colour type 2 (RGB), and zeros for
    // compression, filter and interlacing.
    std::string header = bigEndian(100000) + bigEndian(100000) + std::string("\x08\x02\x00\x00\x00", 5);
    // One filter byte and 100 RGB pixels make 301 bytes, where a row of the declared width would
    // need 300001.
    std::string row(301, '\0');
    uLongf size = compressBound(row.size());
    std::string idat(size, '\0');
    compress(reinterpret_cast<Bytef*>(idat.data()), &size, reinterpret_cast<const Bytef*>(row.data()), row.size());
    idat.resize(size);
    const std::string png =
        std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", idat) + pngChunk("IEND", "");
    return QByteArray::fromStdString(png);
}

// A GIF whose screen and only frame claim 65535 × 65535 pixels, with a few bytes of LZW data.
QByteArray gifBomb() {
    QByteArray gif("GIF89a\xff\xff\xff\xff\x80\x00\x00", 13);
    gif += QByteArray("\x00\x00\x00\xff\xff\xff", 6);                   // two-colour table
    gif += QByteArray("\x2c\x00\x00\x00\x00\xff\xff\xff\xff\x00", 10);  // image descriptor
    gif += QByteArray("\x02\x02\x4c\x01\x00\x3b", 6);                   // LZW data, trailer
    return gif;
}

// A JPEG start-of-frame claiming 65500 × 65500 pixels, then noise.
QByteArray jpegBomb(const QByteArray& realJpeg) {
    QByteArray jpeg = realJpeg;
    // The search is for FF C0, a baseline frame header; without one the result is empty. Height
    // lies 5 bytes after the marker's start and width 7, past the marker, segment length and
    // sample precision.
    const int sof = jpeg.indexOf("\xff\xc0");
    if (sof < 0) return {};
    jpeg[sof + 5] = char(0xff), jpeg[sof + 6] = char(0xdc), jpeg[sof + 7] = char(0xff), jpeg[sof + 8] = char(0xdc);
    return jpeg.left(sof + 200) + QByteArray(3000, char(0x5a));
}

// A real JPEG of a few hundred bytes whose frame header then claims 60000 × 4000 pixels: the
// decoder would fill in every missing block, a tenth of a second and 20 MB each.
QByteArray jpegDeclaringHugeSize() {
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(qRgb(200, 30, 40));
    QByteArray jpeg = encoded(small, "jpeg");
    const int sof = jpeg.indexOf("\xff\xc0");
    if (sof < 0) return {};
    jpeg[sof + 5] = char(0x0f), jpeg[sof + 6] = char(0xa0), jpeg[sof + 7] = char(0xea), jpeg[sof + 8] = char(0x60);
    return jpeg;
}

// A 4000 × 3000 progressive JPEG of 100 KB whose last scan comes again a thousand times: each
// copy is one more pass over every coefficient, 15 s of decoding in all without a limit.
QByteArray jpegWithThousandsOfScans() {
    QImage grey(4000, 3000, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    const QByteArray jpeg = encoded(grey, "jpeg", true);
    const int last = jpeg.lastIndexOf("\xff\xda");
    // The last two bytes are the end marker, left out of the copied scan. In a file of 1000 bytes
    // with the scan at 900, the copy takes 98 bytes, 900 to 997.
    const QByteArray scan = jpeg.mid(last, jpeg.size() - 2 - last);
    return jpeg.left(jpeg.size() - 2) + scan.repeated(1000) + "\xff\xd9";
}

// An EXIF block saying "rotate 90° clockwise to show", put right after the JPEG's start marker.
QByteArray withExifOrientation6(const QByteArray& jpeg) {
    // II means low byte first, the number 42 appears as '*', and 8 is the offset of the directory,
    // right after this header.
    QByteArray tiff("II*\x00\x08\x00\x00\x00", 8);
    tiff += QByteArray("\x01\x00", 2);                                           // one entry
    tiff += QByteArray("\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00", 12);  // Orientation = 6
    tiff += QByteArray("\x00\x00\x00\x00", 4);                                   // no next IFD
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    QByteArray app1("\xff\xe1", 2);
    // A segment's length counts its own two bytes but not the marker: 6 + 26 bytes of payload give
    // 34.
    const int length = payload.size() + 2;
    app1 += char(length >> 8);
    app1 += char(length & 0xff);
    app1 += payload;
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// x and y are fractions from 0 to 1 of the picture, so one check works at any size: 0.9 across 88
// pixels is int(0.9 × 87) = 78.
QRgb colourAt(const QImage& image, double x, double y) {
    return image.pixel(int(x * (image.width() - 1)), int(y * (image.height() - 1)));
}

bool near(QRgb colour, QColor expected) {
    return std::abs(qRed(colour) - expected.red()) < 40 && std::abs(qGreen(colour) - expected.green()) < 40 &&
           std::abs(qBlue(colour) - expected.blue()) < 40;
}

// The thumbnail cache names an entry by the MD5 of the file's URI in lowercase hex.
std::string hex(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex().toStdString();
}

class QtThumbnailGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::desktopPlatform();
        ASSERT_TRUE(folder.isValid() && cache.isValid());
        // Set before the generator is made, so that whenever it reads the variable it finds the
        // temporary folder.
        setenv("XDG_CACHE_HOME", cache.path().toLocal8Bit().constData(), 1);
        generator = std::make_unique<QtThumbnailGenerator>();
    }

    std::filesystem::path put(const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QFile::encodeName(file.fileName()).toStdString();
    }

    // What the service answers, or nothing when it gives no image; fails if it takes over `limit`.
    std::optional<QImage> generate(const std::filesystem::path& file, double points = 44, double scale = 2,
                                   std::chrono::milliseconds limit = 5000ms) {
        // The callback shares ownership of the promise, so an answer that arrives after the time
        // limit still has somewhere to go.
        auto answer = std::make_shared<std::promise<std::optional<Image>>>();
        auto future = answer->get_future();
        generator->generateBestRepresentation({file, {points, points}, scale, {}},
                                              [answer](std::optional<Image> image) { answer->set_value(image); });
        if (future.wait_for(limit) != std::future_status::ready) {
            // A timeout returns the same as a refusal, so the recorded failure is what sets them
            // apart in tests that expect no image.
            ADD_FAILURE() << file << " took longer than " << limit.count() << " ms";
            return std::nullopt;
        }
        auto image = future.get();
        if (!image) return std::nullopt;
        EXPECT_FALSE(image->isEmpty());
        auto* data = image->as<QtImageData>();
        return data ? std::optional(data->image) : std::nullopt;
    }

    // Puts a thumbnail for `file` into the cache as file managers do.
    void putCacheEntry(const std::string& uri, const QString& size, QColor colour, long long mtime,
                       QSize pixels = {128, 96}) {
        QImage thumbnail(pixels, QImage::Format_ARGB32);
        thumbnail.fill(colour);
        // A cached thumbnail names its file and that file's modification time in PNG text fields;
        // the tests vary these to make entries stale or foreign.
        thumbnail.setText("Thumb::URI", QString::fromStdString(uri));
        thumbnail.setText("Thumb::MTime", QString::number(mtime));
        QDir().mkpath(cache.filePath("thumbnails/" + size));
        ASSERT_TRUE(
            thumbnail.save(cache.filePath("thumbnails/" + size + "/" + QString::fromStdString(hex(uri)) + ".png")));
    }

    static long long mtimeOf(const std::filesystem::path& file) {
        struct stat info {};
        stat(file.c_str(), &info);
        return info.st_mtime;
    }

    // Members are destroyed in reverse order: the generator goes before the folders, which
    // QTemporaryDir then deletes.
    QTemporaryDir folder;
    QTemporaryDir cache;
    std::unique_ptr<QtThumbnailGenerator> generator;
};

TEST_F(QtThumbnailGeneratorTest, PicturesAreShrunkToFitTheRequestedPixelsKeepingTheirShape) {
    const QImage landscape = twoColourPicture(400, 300);
    // 44 points at scale 2 make a box of 88 pixels: 400 × 300 shrinks by 0.22 to 88 × 66, 300 ×
    // 600 to 44 × 88, and 40 × 30 stays as it is because nothing is enlarged. The later rows show
    // that content decides the format, not the name, and that bytes after the picture do no harm.
    const struct {
        QString name;
        QByteArray bytes;
        double points, scale;
        QSize expected;
    } cases[] = {
        {"photo.jpg", encoded(landscape, "jpeg"), 44, 2, {88, 66}},
        {"tall.png", encoded(twoColourPicture(300, 600), "png"), 44, 2, {44, 88}},
        {"square.webp", encoded(twoColourPicture(500, 500), "webp"), 44, 2, {88, 88}},
        {"wide.gif", gifOf(twoColourPicture(200, 100)), 44, 2, {88, 44}},
        {"at-scale-one.jpg", encoded(landscape, "jpeg"), 44, 1, {44, 33}},
        {"small.png", encoded(twoColourPicture(40, 30), "png"), 44, 2, {40, 30}},
        {"png-named-jpg.jpg", encoded(landscape, "png"), 44, 2, {88, 66}},
        {"no-extension", encoded(landscape, "jpeg"), 44, 2, {88, 66}},
        {"progressive.jpg", encoded(landscape, "jpeg", true), 44, 2, {88, 66}},
        {"motion-photo.jpg", encoded(landscape, "jpeg") + QByteArray(5000, 'v'), 44, 2, {88, 66}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto image = generate(put(c.name, c.bytes), c.points, c.scale);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.expected);
        EXPECT_TRUE(near(colourAt(*image, 0.1, 0.5), Qt::red));
        EXPECT_TRUE(near(colourAt(*image, 0.9, 0.5), Qt::blue));
    }
}

// Work for a request whose stop has come is skipped, even when the picture is there to decode.
TEST_F(QtThumbnailGeneratorTest, AStoppedRequestIsAnsweredWithNothingUnread) {
    const auto file = put("photo.jpg", encoded(twoColourPicture(400, 300), "jpeg"));
    std::stop_source work;
    work.request_stop();
    std::promise<std::optional<Image>> answer;
    generator->generateBestRepresentation({file, {44, 44}, 2, work.get_token()},
                                          [&](std::optional<Image> image) { answer.set_value(image); });
    auto future = answer.get_future();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(future.get());
    EXPECT_TRUE(generate(file)) << "the same file without a stop";
}

// Flat pictures are the most compressed a real file gets: each still shows, however few bytes a
// pixel it has.
TEST_F(QtThumbnailGeneratorTest, FlatPicturesOfFewBytesAPixelStillShow) {
    QImage bilevel(4000, 3000, QImage::Format_Mono);
    bilevel.fill(1);
    QImage white(4000, 3000, QImage::Format_RGB32);
    white.fill(Qt::white);
    // Only sizes are compared. gifOf visits each pixel in turn, so its picture is first scaled to
    // 400 × 300, which keeps the shape and the expected 88 × 66.
    const struct {
        QString name;
        QByteArray bytes;
        QSize expected;
    } cases[] = {
        {"blank-scan.png", encoded(bilevel, "png", false, 0), {88, 66}},
        {"white.png", encoded(white, "png", false, 0), {88, 66}},
        {"white.jpg", encoded(white, "jpeg"), {88, 66}},
        {"white-progressive.jpg", encoded(white, "jpeg", true), {88, 66}},
        {"white.gif", gifOf(white.scaled(400, 300)), {88, 66}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + ", " + std::to_string(c.bytes.size()) + " bytes");
        const auto image = generate(put(c.name, c.bytes));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.expected);
    }
}

TEST_F(QtThumbnailGeneratorTest, ExifOrientationIsApplied) {
    // Stored 400 × 200 with red on the left; turned clockwise it shows 200 × 400, red on top.
    const auto image = generate(put("turned.jpg", withExifOrientation6(encoded(twoColourPicture(400, 200), "jpeg"))));
    ASSERT_TRUE(image);
    // Without the turn the size would be 88 × 44.
    EXPECT_EQ(image->size(), QSize(44, 88));
    EXPECT_TRUE(near(colourAt(*image, 0.5, 0.1), Qt::red));
    EXPECT_TRUE(near(colourAt(*image, 0.5, 0.9), Qt::blue));
}

TEST_F(QtThumbnailGeneratorTest, ACurrentCachedThumbnailIsUsedAndAStaleOneIsNot) {
    // A name that needs escaping, with a character GLib escapes and Qt does not, and Thai.
    const auto file = put("report; draft ก.pdf", "%PDF-1.4 not really");
    const std::string uri =
        "file://" + QFile::encodeName(folder.path()).toStdString() + "/report%3B%20draft%20%E0%B8%81.pdf";
    EXPECT_EQ(FreedesktopThumbnailCache::fileURI(file), uri);
    const long long mtime = mtimeOf(file);

    putCacheEntry(uri, "normal", Qt::green, mtime - 1);
    EXPECT_FALSE(generate(file)) << "an entry older than the file";
    putCacheEntry(uri, "normal", Qt::green, mtime);
    const auto image = generate(file);
    ASSERT_TRUE(image);
    // The cached 128 × 96 is itself shrunk to the box: 88 / 128 × 96 = 66.
    EXPECT_EQ(image->size(), QSize(88, 66));
    EXPECT_TRUE(near(colourAt(*image, 0.5, 0.5), Qt::green));

    // An entry filed under the file's hash but naming another file is not this file's.
    putCacheEntry(uri, "normal", Qt::green, mtime);
    // putCacheEntry derives the file name from the URI it stores, so a mismatch takes a detour:
    // move the good entry aside, change its URI, and save it under the first name. Its time is
    // still right, which leaves the URI as the only ground for refusal.
    QFile::rename(cache.filePath("thumbnails/normal/" + QString::fromStdString(hex(uri)) + ".png"),
                  cache.filePath("thumbnails/normal/keep.png"));
    QImage other(cache.filePath("thumbnails/normal/keep.png"));
    other.setText("Thumb::URI", "file:///elsewhere.pdf");
    other.setText("Thumb::MTime", QString::number(mtime));
    other.save(cache.filePath("thumbnails/normal/" + QString::fromStdString(hex(uri)) + ".png"));
    EXPECT_FALSE(generate(file)) << "an entry for another URI";
}

TEST_F(QtThumbnailGeneratorTest, TheLargeCacheServesRequestsOver128Pixels) {
    const auto file = put("clip.mp4", "not a picture");
    const std::string uri = FreedesktopThumbnailCache::fileURI(file);
    putCacheEntry(uri, "large", Qt::blue, mtimeOf(file), {256, 256});
    const auto fromLarge = generate(file);  // only a large entry: shrunk to 88
    ASSERT_TRUE(fromLarge);
    EXPECT_EQ(fromLarge->size(), QSize(88, 88));

    putCacheEntry(uri, "normal", Qt::green, mtimeOf(file), {128, 128});
    const auto small = generate(file, 44, 2);
    // 100 points at scale 2 ask for 200 pixels, more than the normal entry's 128, so the colour
    // has to be that of the large one.
    const auto big = generate(file, 100, 2);
    ASSERT_TRUE(small && big);
    EXPECT_TRUE(near(colourAt(*small, 0.5, 0.5), Qt::green));
    EXPECT_TRUE(near(colourAt(*big, 0.5, 0.5), Qt::blue));
    EXPECT_EQ(big->size(), QSize(200, 200));
}

TEST_F(QtThumbnailGeneratorTest, AnEntryNamedTheWayQtFileManagersSpellTheURIIsFoundToo) {
    const auto file = put("a;b.pdf", "not a picture");
    const std::string qtURI = "file://" + QFile::encodeName(folder.path()).toStdString() + "/a;b.pdf";
    // If both spellings were equal, the entry would be found by the usual name and the test would
    // show nothing.
    ASSERT_NE(FreedesktopThumbnailCache::fileURI(file), qtURI);
    putCacheEntry(qtURI, "normal", Qt::green, mtimeOf(file));
    EXPECT_TRUE(generate(file));
}

// The cache's file names are the MD5 of the URI that GNOME's file managers write, which GLib
// makes: any other escaping names another file.
TEST_F(QtThumbnailGeneratorTest, FileURIsAreGLibsOwn) {
    std::string everyByte = "/x/";
    for (int byte = 1; byte < 256; ++byte)
        if (byte != '/') everyByte += static_cast<char>(byte);
    const std::string paths[] = {
        "/tmp/a b.pdf", "/x/100%.txt", "/x/a#b?c", "/x/[a];{b}|\"<>\\^`", "/x/!$&'()*+,-.:=@_~",
        "/x/ก.txt",     "/x/\xff\x01.bin", "/",        "/x//y/./z/../w",     everyByte,
    };
    for (const std::string& path : paths) {
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        ASSERT_NE(uri, nullptr) << path;
        EXPECT_EQ(FreedesktopThumbnailCache::fileURI(path), uri) << path;
        g_free(uri);
    }
}

TEST_F(QtThumbnailGeneratorTest, CorruptTruncatedAndHostileFilesGiveNoImageButAnIconWithinASecond) {
    const QByteArray jpeg = encoded(twoColourPicture(640, 480), "jpeg");
    const QByteArray png = encoded(twoColourPicture(640, 480), "png");
    QByteArray corruptPng = png;
    // Every 97th byte from 100 on is changed, which leaves the signature and header chunk at the
    // front whole and puts the damage further in.
    for (int i = 100; i < corruptPng.size() - 20; i += 97) corruptPng[i] = char(corruptPng[i] ^ 0x5a);
    QByteArray noise(20000, '\0');
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);

    std::vector<std::filesystem::path> corpus = {
        put("truncated.jpg", jpeg.left(jpeg.size() / 2)),
        put("truncated.png", png.left(png.size() / 2)),
        put("truncated.webp", encoded(twoColourPicture(640, 480), "webp").left(400)),
        put("truncated.gif", gifOf(twoColourPicture(640, 480)).left(300)),
        put("header-only.jpg", jpeg.left(160)),
        put("corrupt.png", corruptPng),
        put("noise.jpg", noise),
        put("empty.png", {}),
        put("bomb.png", pngBomb()),
        put("bomb.gif", gifBomb()),
        put("bomb.jpg", jpegBomb(jpeg)),
        put("declares-huge.jpg", jpegDeclaringHugeSize()),
        put("endless-scans.jpg", jpegWithThousandsOfScans()),
        put("missing-file.jpg", {}),
        put("too-big.jpg", jpeg),
    };
    QFile::remove(folder.filePath("missing-file.jpg"));
    // The start is still the whole, valid JPEG; only the length of 65 MiB sets it apart from an
    // ordinary picture.
    ASSERT_TRUE(QFile::resize(folder.filePath("too-big.jpg"), 65 * 1024 * 1024));  // sparse
    // With no writer, opening a FIFO for reading waits without end, and the link to /dev/zero
    // below never runs out of bytes.
    ASSERT_EQ(mkfifo(folder.filePath("pipe.jpg").toLocal8Bit().constData(), 0600), 0);
    QDir(folder.path()).mkdir("folder.jpg");
    QFile::link("/dev/zero", folder.filePath("zeros.jpg"));
    for (const char* name : {"pipe.jpg", "folder.jpg", "zeros.jpg"})
        corpus.push_back(QFile::encodeName(folder.filePath(name)).toStdString());

    QtFileIcons icons;
    for (const auto& file : corpus) {
        SCOPED_TRACE(file.filename().string());
        const auto start = std::chrono::steady_clock::now();
        // The one-second limit applies to the answer alone, and the check below holds the answer
        // and the icon together to the same second.
        EXPECT_FALSE(generate(file, 44, 2, 1000ms));
        EXPECT_FALSE(icons.iconForFile(file).isEmpty());
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    }
}

}  // namespace
}  // namespace tavi
