#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <filesystem>

namespace tavi {

// Decodes untrusted images small: shrink-on-load to fit a square of `edge` pixels, EXIF
// orientation applied, within fixed memory, size and format limits. Every failure, from a
// corrupt byte to a file too big to touch, is a null image. Thread-safe.
namespace ThumbnailDecoder {

// Formats decoded for a picture in the user's folders.
const QList<QByteArray>& photoFormats();

// Decodes the regular file at `file` if it holds one of photoFormats().
QImage decodeFile(const std::filesystem::path& file, int edge);

// Decodes `bytes` if they hold one of `formats`.
QImage decode(QByteArray bytes, const QList<QByteArray>& formats, int edge);

}  // namespace ThumbnailDecoder
}  // namespace tavi
