// libFuzzer target: the JPEG marker walk over arbitrary bytes, as any download may hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/linux/formats/JpegLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto layout = tavi::jpegLayout(std::string_view(reinterpret_cast<const char*>(data), size));
    // Every scan needs at least its four marker and length bytes.
    if (layout && std::size_t(layout->scans) * 4 > size) std::abort();
    return 0;
}
