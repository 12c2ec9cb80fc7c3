#include "platform/qt/QtThumbnailGenerator.h"

namespace tavi {

void QtThumbnailGenerator::generateBestRepresentation(const ThumbnailRequest&,
                                                      std::function<void(std::optional<Image>)> handler) {
    handler(std::nullopt);
}

}  // namespace tavi
