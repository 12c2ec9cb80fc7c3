#include "platform/qt/FreedesktopThumbnailCache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>
#include <charconv>
#include <string_view>
#include <vector>

#include "platform/PercentEncoding.h"
#include "platform/linux/SmallFile.h"
#include "platform/linux/formats/PngTextChunks.h"
#include "platform/qt/ThumbnailDecoder.h"

namespace tavi {
namespace {

// "normal" entries are 128 pixels wide at most, "large" ones 256.
constexpr int normalEdge = 128;

std::optional<long long> parseInteger(const std::string& text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

FreedesktopThumbnailCache::FreedesktopThumbnailCache()
    : root_(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/thumbnails") {}

// GLib leaves the sub-delimiters, ':' and '@' of a path unescaped.
std::string FreedesktopThumbnailCache::fileURI(const std::filesystem::path& file) {
    return "file://" + percentEncoded(file.native(), "!$&'()*+,-./:=@_~");
}

QString FreedesktopThumbnailCache::entryPath(const std::string& uri, const QString& size) const {
    const QByteArray md5 = QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5).toHex();
    return root_ + '/' + size + '/' + QString::fromLatin1(md5) + ".png";
}

QImage FreedesktopThumbnailCache::find(const std::filesystem::path& file, int edge) const {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return {};

    // GNOME escapes the path as GLib does; Qt-based file managers leave a few more characters
    // (such as ';') alone, which gives another name for the same file.
    std::vector<std::string> uris = {fileURI(file)};
    const std::string qtURI = QUrl::fromLocalFile(QFile::decodeName(file.c_str())).toEncoded().toStdString();
    if (qtURI != uris.front()) uris.push_back(qtURI);

    const QStringList sizes = edge > normalEdge ? QStringList{"large", "normal"} : QStringList{"normal", "large"};
    for (const QString& size : sizes)
        for (const std::string& uri : uris) {
            QImage image = readEntry(entryPath(uri, size), uri, info.st_mtime, edge);
            if (!image.isNull()) return image;
        }
    return {};
}

QImage FreedesktopThumbnailCache::readEntry(const QString& entry, const std::string& uri, long long mtime,
                                            int edge) const {
    // Entries are at most 256 × 256 pixels, under 300 KB even stored uncompressed: a small file.
    // Anything else in the cache's place (a fifo, a link to a device) is not opened.
    const auto bytes = readSmallRegularFile(AT_FDCWD, QFile::encodeName(entry).toStdString());
    if (!bytes) return {};
    const auto texts = pngTextChunks(*bytes);
    const auto uriText = texts.find("Thumb::URI");
    const auto mtimeText = texts.find("Thumb::MTime");
    if (uriText == texts.end() || uriText->second != uri) return {};
    if (mtimeText == texts.end() || parseInteger(mtimeText->second) != mtime) return {};
    return ThumbnailDecoder::decode(QByteArray::fromStdString(*bytes), {"png"}, edge);
}

}  // namespace tavi
