#pragma once

#include <optional>
#include <string_view>

namespace tavi {

// What a JPEG's marker structure says before any pixel is decoded.
struct JpegLayout {
    bool progressive = false;
    int scans = 0;  // start-of-scan segments, each a pass over the whole image for the decoder
};

// Walks the markers of `jpeg` (entropy-coded data skipped) to the end-of-image marker or the
// end of the data; nothing when it does not start like a JPEG.
std::optional<JpegLayout> jpegLayout(std::string_view jpeg);

}  // namespace tavi
