#pragma once

#include <QImage>
#include <QMimeDatabase>
#include <QString>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/Drawing.h"

namespace tavi {

// File-type icons: the icon theme's icon for the file's MIME type (or its generic one), and a
// drawn page with the file's extension where the theme has neither, so there is always an
// icon. Made once per type and kept. Thread-safe: callable from any thread.
class QtFileIcons {
public:
    // Icons are this many pixels square: the dial's 44-point thumbnails at scale 2 and a bit.
    static constexpr int pixelSize = 128;

    Image iconForFile(const std::filesystem::path& file);

    // The drawn icon for a file with this extension (none for an empty one).
    static QImage drawnDocumentIcon(const QString& extension);

private:
    QMimeDatabase mimeDatabase_;
    std::mutex mutex_;
    std::map<QString, Image> icons_;
};

}  // namespace tavi
