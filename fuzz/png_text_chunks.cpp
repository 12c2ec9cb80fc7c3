// The PNG text-chunk reader behind the freedesktop thumbnail cache (Thumb::URI, Thumb::MTime).
// Any bytes: it ends, and what it gives has well-formed keywords and bounded texts. And a PNG
// written here from the input's records (tEXt, zTXt, compressed and plain iTXt) reads back to
// exactly the texts written, the first of a repeated keyword winning.
#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/linux/formats/PngTextChunks.h"

namespace {

constexpr std::string_view signature = "\x89PNG\r\n\x1a\n";

std::string bigEndian32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

std::string chunk(std::string_view type, std::string_view data) {
    std::string typed = std::string(type) + std::string(data);
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    return bigEndian32(static_cast<std::uint32_t>(data.size())) + typed + bigEndian32(static_cast<std::uint32_t>(crc));
}

std::string deflated(std::string_view text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
             static_cast<uLong>(text.size()));
    out.resize(size);
    return out;
}

std::string textChunk(unsigned kind, const std::string& keyword, const std::string& text) {
    const std::string nul(1, '\0');
    switch (kind % 4) {
        case 0: return chunk("tEXt", keyword + nul + text);
        case 1: return chunk("zTXt", keyword + nul + nul + deflated(text));
        case 2: return chunk("iTXt", keyword + nul + nul + nul + "th" + nul + "keyword" + nul + text);
        default: return chunk("iTXt", keyword + nul + "\x01" + nul + nul + nul + deflated(text));
    }
}

void checkWellFormed(const std::map<std::string, std::string>& texts) {
    for (const auto& [keyword, text] : texts) {
        FUZZ_CHECK(!keyword.empty() && keyword.size() <= 79);
        FUZZ_CHECK(keyword.find('\0') == std::string::npos);
        FUZZ_CHECK(text.size() <= 16 * 1024);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return -1;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    // Raw bytes after a valid signature, so the fuzzer spends its time in the chunk walk.
    checkWellFormed(tavi::pngTextChunks(std::string(signature) + std::string(input)));
    checkWellFormed(tavi::pngTextChunks(input));

    // Records: kind byte, keyword, NUL, text, NUL.
    std::string png = std::string(signature) + chunk("IHDR", std::string(13, '\1'));
    std::map<std::string, std::string> expected;
    std::string_view rest = input;
    while (rest.size() > 1) {
        const unsigned kind = static_cast<unsigned char>(rest[0]) + data[0];
        rest.remove_prefix(1);
        const auto keywordEnd = rest.find('\0');
        if (keywordEnd == std::string_view::npos) break;
        const std::string keyword(rest.substr(0, keywordEnd));
        rest.remove_prefix(keywordEnd + 1);
        const auto textEnd = rest.find('\0');
        const std::string text(rest.substr(0, textEnd));
        rest = textEnd == std::string_view::npos ? std::string_view{} : rest.substr(textEnd + 1);
        if (keyword.empty() || keyword.size() > 79) continue;
        png += textChunk(kind, keyword, text);
        expected.emplace(keyword, text);
    }
    png += chunk("IEND", "");
    FUZZ_CHECK(tavi::pngTextChunks(png) == expected);
    return 0;
}
