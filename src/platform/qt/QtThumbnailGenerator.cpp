#include "platform/qt/QtThumbnailGenerator.h"

#include <cmath>

#include "platform/qt/QtImageData.h"
#include "platform/qt/ThumbnailDecoder.h"

namespace tavi {
namespace {

// The dial asks for at most ten thumbnails at once, and each decode is bound by one core:
// one thread per request makes them all at the same time.
constexpr int workerThreads = 10;

}  // namespace

QtThumbnailGenerator::QtThumbnailGenerator() : workers_(workerThreads) {}

QtThumbnailGenerator::~QtThumbnailGenerator() = default;

void QtThumbnailGenerator::generateBestRepresentation(const ThumbnailRequest& request,
                                                      std::function<void(std::optional<Image>)> handler) {
    auto make = [this, request, handler] {
        if (request.stop.stop_requested()) return handler(std::nullopt);
        Image image = QtImageData::make(bestRepresentation(request));
        handler(image.isEmpty() ? std::nullopt : std::optional(image));
    };
    if (!workers_.run(std::move(make))) handler(std::nullopt);
}

QImage QtThumbnailGenerator::bestRepresentation(const ThumbnailRequest& request) const {
    const int edge =
        std::max(1, static_cast<int>(std::lround(std::max(request.size.width, request.size.height) * request.scale)));
    QImage cached = cache_.find(request.file, edge);
    if (!cached.isNull()) return cached;
    return ThumbnailDecoder::decodeFile(request.file, edge);
}

}  // namespace tavi
