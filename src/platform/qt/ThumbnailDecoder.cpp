#include "platform/qt/ThumbnailDecoder.h"

#include <fcntl.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <limits>

#include "platform/linux/SmallFile.h"
#include "platform/linux/formats/JpegLayout.h"

namespace tavi {
namespace {

// Downloads are untrusted. Above this size a file gets its icon without being read.
constexpr qint64 maxFileBytes = 64 * 1024 * 1024;
// Decoded pixels per image, in megabytes: well under Qt's default of 128, yet room for a
// 12-megapixel PNG, which has no shrink-on-load and is decoded whole.
constexpr int allocationLimitMegabytes = 48;
// Dimensions no real picture has; a header claiming them is a decompression bomb.
constexpr qint64 maxDeclaredEdge = 65535;
constexpr qint64 maxDeclaredPixels = 250'000'000;

// A progressive JPEG is decoded one scan at a time into a buffer of every coefficient (two bytes
// a sample, outside Qt's allocation limit), each scan a pass over all of it: a small file with
// thousands of scans keeps a core busy for minutes. Encoders write about ten.
constexpr qint64 maxProgressivePixels = 4096 * 4096;
constexpr int maxJpegScans = 40;

// Pixels a file of each format can hold per byte at most, with room to spare. A decoder fills in
// whatever a short file leaves out and still works through every declared pixel, so a header
// alone must not buy a picture bigger than its bytes could hold:
// - JPEG's Huffman coding spends at least one bit on every 8 × 8 block of the first component,
//   even flat and progressive: at most 512 pixels a byte (arithmetic coding, which cameras and
//   browsers never write, can go below).
// - PNG's deflate shrinks at most 1032 to 1, over 8 pixels a byte at one bit a pixel: 8256; GIF's
//   12-bit LZW codes stand for at most 4096 pixels each, about 2700 a byte.
// - Lossless WebP codes a flat picture in no bits at all, so WebP has no such bound: the allocation
//   limit holds it.
qint64 maxPixelsPerByte(const QByteArray& format) {
    if (format == "jpeg") return 1024;
    if (format == "png" || format == "gif") return 16384;
    return std::numeric_limits<qint32>::max();
}

bool plausible(QSize declared, const QByteArray& format, qint64 bytes) {
    if (declared.isEmpty()) return false;
    const qint64 pixels = qint64(declared.width()) * declared.height();
    return declared.width() <= maxDeclaredEdge && declared.height() <= maxDeclaredEdge && pixels <= maxDeclaredPixels &&
           pixels / maxPixelsPerByte(format) <= bytes;
}

bool plausibleJpeg(const QByteArray& bytes, QSize declared) {
    const auto layout = jpegLayout(std::string_view(bytes.constData(), bytes.size()));
    if (!layout || layout->scans > maxJpegScans) return false;
    return !layout->progressive || qint64(declared.width()) * declared.height() <= maxProgressivePixels;
}

// Only a regular file of sane size: a fifo or a device never stalls a worker.
bool openPicture(const std::filesystem::path& file, QFile& device) {
    auto opened = openRegularFile(AT_FDCWD, file);
    if (!opened || opened->info.st_size > maxFileBytes) return false;
    if (!device.open(opened->descriptor.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return false;
    opened->descriptor.release();
    return true;
}

// Decoders fill a picture that ends early (a JPEG with grey, a GIF with the background) and call it a
// success; a cut-off file shows by where the decoding stopped or how the file ends.
bool wasWhole(const QByteArray& format, QIODevice& device) {
    if (format == "jpeg") {
        // Qt leaves the device just past the last marker libjpeg read, which is the end-of-image
        // marker only when the data was all there (a motion photo's video after it is no matter).
        const qint64 end = device.pos();
        return end >= 2 && device.seek(end - 2) && device.read(2) == "\xff\xd9";
    }
    if (format == "gif") return device.seek(device.size() - 1) && device.read(1) == ";";
    return true;  // libpng and libwebp refuse a cut-off file themselves
}

}  // namespace

const QList<QByteArray>& ThumbnailDecoder::photoFormats() {
    static const QList<QByteArray> formats = {"jpeg", "png", "webp", "gif"};
    return formats;
}

QImage ThumbnailDecoder::decodeFile(const std::filesystem::path& file, int edge) {
    QFile device;
    if (!openPicture(file, device)) return {};
    // Decoding from memory is a third faster than through the file's 4 KB reads, and the size
    // cap bounds what is held.
    return decode(device.readAll(), photoFormats(), edge);
}

QImage ThumbnailDecoder::decode(QByteArray bytes, const QList<QByteArray>& formats, int edge) {
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(allocationLimitMegabytes);
    const QByteArray format = reader.format();
    if (!formats.contains(format)) return {};
    const QSize declared = reader.size();
    if (!plausible(declared, format, bytes.size()) || (format == "jpeg" && !plausibleJpeg(bytes, declared))) return {};
    if (declared.width() > edge || declared.height() > edge)
        reader.setScaledSize(declared.scaled(edge, edge, Qt::KeepAspectRatio).expandedTo({1, 1}));
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (!wasWhole(format, device)) return {};
    return image;
}

}  // namespace tavi
