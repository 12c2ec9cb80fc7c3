// libFuzzer target: the PNG text reader over arbitrary bytes, as any cached thumbnail may hold.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/qt/PngTextChunks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavi::pngTextChunks(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
