/*
 * Checks the signature, then steps from chunk to chunk by their declared lengths and collects the
 * textual ones in a map. Each textual chunk is split into keyword and remainder, and the remainder
 * is read by the rules of its type, inflated with zlib when compressed. One size limit applies to
 * stored and inflated texts alike.
 */
#include "platform/linux/formats/PngTextChunks.h"

#include <zlib.h>

#include <cstdint>
#include <optional>

namespace tavi {
namespace {

constexpr std::string_view signature = "\x89PNG\r\n\x1a\n";
// Far above any URI or date, far below anything that could hurt.
constexpr std::size_t maxTextBytes = 16 * 1024;

std::uint32_t bigEndian32(std::string_view bytes) {
    std::uint32_t value = 0;
    // The cast stops a byte above 0x7F from sign-extending over the higher bits; bytes 00 00 01 02
    // give 258.
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

std::optional<std::string> inflateText(std::string_view compressed) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    // The spare byte tells a text of exactly the limit, which is accepted, from one that is
    // longer.
    std::string text(maxTextBytes + 1, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(text.data());
    stream.avail_out = static_cast<uInt>(text.size());
    // All input and output space is given at once, so any status but Z_STREAM_END means the data
    // is cut short, corrupt or too big for the buffer.
    const int status = inflate(&stream, Z_FINISH);
    const std::size_t produced = text.size() - stream.avail_out;
    inflateEnd(&stream);
    if (status != Z_STREAM_END || produced > maxTextBytes) return std::nullopt;
    text.resize(produced);
    return text;
}

// Splits "keyword\0rest" into the keyword and the rest.
std::optional<std::pair<std::string_view, std::string_view>> splitKeyword(std::string_view data) {
    const std::size_t end = data.find('\0');
    if (end == 0 || end == std::string_view::npos || end > 79) return std::nullopt;
    return std::pair{data.substr(0, end), data.substr(end + 1)};
}

// The returned keyword is a view into `data`, while the text is a copy of its own.
std::optional<std::pair<std::string_view, std::string>> readText(std::string_view type, std::string_view data) {
    const auto parts = splitKeyword(data);
    if (!parts) return std::nullopt;
    auto [keyword, rest] = *parts;
    if (type == "tEXt") {
        if (rest.size() > maxTextBytes) return std::nullopt;
        return std::pair{keyword, std::string(rest)};
    }
    if (type == "zTXt") {
        if (rest.empty() || rest[0] != 0) return std::nullopt;  // deflate is the only method
        auto text = inflateText(rest.substr(1));
        if (!text) return std::nullopt;
        return std::pair{keyword, std::move(*text)};
    }
    // iTXt: compression flag, method, language tag\0, translated keyword\0, text.
    if (rest.size() < 2) return std::nullopt;
    const bool compressed = rest[0] != 0;
    if (compressed && rest[1] != 0) return std::nullopt;
    rest.remove_prefix(2);
    // Skips the language tag and translated keyword, either of which may be empty: "en\0\0Hi"
    // leaves "Hi".
    for (int field = 0; field < 2; ++field) {
        const std::size_t end = rest.find('\0');
        if (end == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(end + 1);
    }
    if (!compressed) {
        if (rest.size() > maxTextBytes) return std::nullopt;
        return std::pair{keyword, std::string(rest)};
    }
    auto text = inflateText(rest);
    if (!text) return std::nullopt;
    return std::pair{keyword, std::move(*text)};
}

}  // namespace

std::map<std::string, std::string> pngTextChunks(std::string_view png) {
    std::map<std::string, std::string> texts;
    if (png.substr(0, signature.size()) != signature) return texts;
    png.remove_prefix(signature.size());
    // Each chunk: length, type, data, CRC.
    while (png.size() >= 12) {
        const std::uint32_t length = bigEndian32(png);
        // At least 12 bytes remain here, so the subtraction cannot wrap; with 20 left, a length
        // above 8 ends the walk.
        if (length > png.size() - 12) break;
        const std::string_view type = png.substr(4, 4);
        const std::string_view data = png.substr(8, length);
        if (type == "IEND") break;
        if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            // An unreadable text chunk is skipped and the walk goes on; emplace leaves an existing
            // keyword's text alone.
            if (auto text = readText(type, data)) texts.emplace(text->first, std::move(text->second));
        }
        png.remove_prefix(12 + length);
    }
    return texts;
}

}  // namespace tavi
