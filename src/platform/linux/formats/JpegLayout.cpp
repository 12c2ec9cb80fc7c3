#include "platform/linux/formats/JpegLayout.h"

namespace tavi {
namespace {

constexpr unsigned char markerPrefix = 0xff;
constexpr unsigned char startOfImage = 0xd8, endOfImage = 0xd9, startOfScan = 0xda;

unsigned char byteAt(std::string_view data, std::size_t at) { return static_cast<unsigned char>(data[at]); }

bool isRestart(unsigned char marker) { return marker >= 0xd0 && marker <= 0xd7; }

// SOF0..SOF15 but DHT (c4), JPG (c8) and DAC (cc); the progressive ones are c2, c6, ca, ce.
bool isStartOfFrame(unsigned char marker) {
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// The offset of the marker that ends the entropy-coded data starting at `at`. Inside it a 0xff
// byte is followed by 0x00 (a stuffed byte), a restart marker or another 0xff (fill).
std::size_t skipEntropyCodedData(std::string_view data, std::size_t at) {
    while ((at = data.find(char(markerPrefix), at)) != std::string_view::npos && at + 1 < data.size()) {
        const unsigned char next = byteAt(data, at + 1);
        if (next == 0x00 || isRestart(next)) at += 2;
        else if (next == markerPrefix) ++at;
        else return at;
    }
    return data.size();
}

}  // namespace

std::optional<JpegLayout> jpegLayout(std::string_view jpeg) {
    if (jpeg.size() < 2 || byteAt(jpeg, 0) != markerPrefix || byteAt(jpeg, 1) != startOfImage) return std::nullopt;
    JpegLayout layout;
    std::size_t at = 2;
    while (at + 1 < jpeg.size() && byteAt(jpeg, at) == markerPrefix) {
        const unsigned char marker = byteAt(jpeg, at + 1);
        if (marker == markerPrefix) {
            ++at;  // fill before a marker
            continue;
        }
        at += 2;
        if (marker == endOfImage) break;
        if (isRestart(marker) || marker == 0x01) continue;  // markers without a segment
        if (at + 1 >= jpeg.size()) break;
        const std::size_t length = std::size_t(byteAt(jpeg, at)) << 8 | byteAt(jpeg, at + 1);
        if (length < 2) break;
        if (isStartOfFrame(marker)) layout.progressive = (marker & 0x03) == 0x02;
        at += length;
        if (marker == startOfScan) {
            ++layout.scans;
            at = skipEntropyCodedData(jpeg, at);
        }
    }
    return layout;
}

}  // namespace tavi
