#pragma once

#include <QImage>
#include <QString>
#include <filesystem>
#include <string>

namespace tavi {

// The thumbnails file managers have already made, in the shared freedesktop.org cache
// ($XDG_CACHE_HOME/thumbnails). Only an entry that names the file by its URI and carries its
// current modification time is used. Thread-safe.
class FreedesktopThumbnailCache {
public:
    FreedesktopThumbnailCache();

    // The cached thumbnail of `file` fitted to a square of `edge` pixels, or a null image.
    QImage find(const std::filesystem::path& file, int edge) const;

    // The file's URI as file managers write it: GLib's escaping of the path's bytes.
    static std::string fileURI(const std::filesystem::path& file);

private:
    // Where the entry for `uri` is kept in `size` ("normal" or "large").
    QString entryPath(const std::string& uri, const QString& size) const;
    QImage readEntry(const QString& entry, const std::string& uri, long long mtime, int edge) const;

    QString root_;
};

}  // namespace tavi
