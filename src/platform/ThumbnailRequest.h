#pragma once

#include <filesystem>
#include <stop_token>

#include "platform/Size.h"

namespace tavi {

// Asks for the best representation of a file at `size` points and `scale` pixels per point.
// Once `stop` is requested nobody wants the answer any more.
struct ThumbnailRequest {
    std::filesystem::path file;
    Size size;
    double scale = 2.0;
    std::stop_token stop;
};

}  // namespace tavi
