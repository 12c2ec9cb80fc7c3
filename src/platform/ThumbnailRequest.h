#pragma once

#include <filesystem>

#include "platform/Size.h"

namespace tavi {

// Asks for the best representation of a file at `size` points and `scale` pixels per point.
struct ThumbnailRequest {
    std::filesystem::path file;
    Size size;
    double scale = 2.0;
};

}  // namespace tavi
