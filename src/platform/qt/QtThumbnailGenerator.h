#pragma once

#include "platform/ThumbnailGenerator.h"

namespace tavi {

class QtThumbnailGenerator : public ThumbnailGenerator {
public:
    void generateBestRepresentation(const ThumbnailRequest& request,
                                    std::function<void(std::optional<Image>)> handler) override;
};

}  // namespace tavi
