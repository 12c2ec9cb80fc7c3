/*
 * Builds small PNG byte strings in memory and checks which keyword and text pairs pngTextChunks
 * takes out of them. The helpers nest: nul joins a keyword to the fields after it, deflated packs
 * a text, chunk frames the result with length, type and CRC, and the tests string such chunks
 * together behind the signature. Most malformed cases put one good chunk beside the broken one, so
 * the number of texts shows whether the reader went on or stopped.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "platform/linux/formats/PngTextChunks.h"

namespace tavi {
namespace {

const std::string signature("\x89PNG\r\n\x1a\n", 8);

std::string bigEndian(std::uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// A chunk with a correct length and a CRC the reader does not look at.
std::string chunk(const std::string& type, const std::string& data) {
    // The length counts the data alone, not the type or the CRC. The filler must stay four bytes
    // long, or every chunk after it would start at the wrong place.
    return bigEndian(static_cast<std::uint32_t>(data.size())) + type + data + "CRC!";
}

std::string deflated(const std::string& text) {
    // compressBound gives the worst case for the buffer; compress then overwrites size with the
    // length really used, and the resize cuts off the unused tail.
    uLongf size = compressBound(text.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size());
    out.resize(size);
    return out;
}

// The zero byte is built by count because a "\0" literal would convert to an empty string.
std::string nul(const std::string& a, const std::string& b) { return a + std::string(1, '\0') + b; }

const std::string header = chunk("IHDR", std::string(13, '\1'));

TEST(PngTextChunks, ReadsPlainCompressedAndInternationalTexts) {
    const std::string uri = "file:///home/me/Downloads/%E0%B8%81%20report.pdf";
    // In zTXt a compression method byte, here 0, follows the keyword's zero byte. In iTXt come a
    // compression flag and a method, then the language and the translated keyword, each ended by a
    // zero byte, then the text; only the "Title" chunk sets the flag.
    const std::string png = signature + header + chunk("tEXt", nul("Thumb::MTime", "1700000000")) +
                            chunk("zTXt", nul("Thumb::URI", std::string(1, '\0') + deflated(uri))) +
                            chunk("iTXt", nul("Software", std::string(2, '\0') + nul("th", nul("", "ก")))) +
                            chunk("iTXt", nul("Title", std::string("\1\0", 2) + nul("", nul("", deflated("zipped"))))) +
                            chunk("IDAT", "pixels") + chunk("IEND", "");
    const auto texts = pngTextChunks(png);
    EXPECT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts.at("Thumb::MTime"), "1700000000");
    EXPECT_EQ(texts.at("Thumb::URI"), uri);
    EXPECT_EQ(texts.at("Software"), "ก");
    EXPECT_EQ(texts.at("Title"), "zipped");
}

TEST(PngTextChunks, MalformedInputGivesWhatCameBeforeItAndNeverReadsPastTheEnd) {
    // The chunk cut in its CRC is 15 bytes whole: 4 length, 4 type, 3 data and 4 CRC. Keeping 14
    // leaves its data complete and the CRC one byte short, and it still must not count.
    const std::string good = chunk("tEXt", nul("Thumb::URI", "file:///a"));
    const struct {
        const char* what;
        std::string png;
        std::size_t texts;
    } cases[] = {
        {"no signature", header + good, 0},
        {"empty", "", 0},
        {"signature only", signature, 0},
        {"chunk longer than the file", signature + good + bigEndian(0xfffffff0) + "tEXtabc", 1},
        {"chunk cut in its CRC", signature + good + chunk("tEXt", nul("k", "v")).substr(0, 14), 1},
        {"keyword without its end", signature + chunk("tEXt", "Thumb::URI") + good, 1},
        {"empty keyword", signature + chunk("tEXt", nul("", "v")) + good, 1},
        {"unknown compression", signature + chunk("zTXt", nul("k", std::string(1, 7).append(deflated("v")))) + good, 1},
        {"broken deflate stream", signature + chunk("zTXt", nul("k", std::string(1, '\0') + "garbage")) + good, 1},
        {"iTXt missing its fields", signature + chunk("iTXt", nul("k", std::string(2, '\0') + "th")) + good, 1},
        {"text after IEND", signature + chunk("IEND", "") + good, 0},
        {"first of repeated keys wins", signature + good + chunk("tEXt", nul("Thumb::URI", "file:///b")), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto texts = pngTextChunks(c.png);
        EXPECT_EQ(texts.size(), c.texts);
        // Cases that expect no text have no first entry to look at.
        if (c.texts) {
            EXPECT_EQ(texts.begin()->second, "file:///a");
        }
    }
}

TEST(PngTextChunks, ATextThatInflatesHugeIsSkipped) {
    const std::string bomb = deflated(std::string(8 * 1024 * 1024, 'a'));  // about 8 KiB packed
    // The small chunk after the huge one shows that only the oversized text is dropped and reading
    // goes on.
    const std::string png = signature + chunk("zTXt", nul("Thumb::URI", std::string(1, '\0') + bomb)) +
                            chunk("tEXt", nul("Thumb::MTime", "1"));
    const auto texts = pngTextChunks(png);
    EXPECT_EQ(texts.count("Thumb::URI"), 0u);
    EXPECT_EQ(texts.at("Thumb::MTime"), "1");
}

}  // namespace
}  // namespace tavi
