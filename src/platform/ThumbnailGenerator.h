#pragma once

#include <functional>
#include <optional>

#include "platform/Image.h"
#include "platform/ThumbnailRequest.h"

namespace tavi {

class ThumbnailGenerator {
public:
    virtual ~ThumbnailGenerator() = default;
    // Calls `handler` once, on a worker thread, with the best image or nothing; with nothing, and
    // without reading the file, when the request's stop comes before its work begins.
    virtual void generateBestRepresentation(const ThumbnailRequest& request,
                                            std::function<void(std::optional<Image>)> handler) = 0;
};

}  // namespace tavi
