/*
 * Checks how a JPEG's progressive flag and scan count are read from its markers. Real files come
 * from the turbojpeg encoder, and the tests then splice extra scans or an embedded thumbnail into
 * the bytes, or cut them short. The splices rely on a JPEG starting with a two-byte start marker
 * and ending with a two-byte end marker.
 */
#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <string>
#include <vector>

#include "platform/linux/formats/JpegLayout.h"

namespace tavi {
namespace {

// A 64 × 48 colour JPEG from libjpeg-turbo, the encoder behind most JPEGs written on Linux.
std::string jpegOf(bool progressive) {
    constexpr int width = 64;
    constexpr int height = 48;
    std::vector<unsigned char> pixels;
    // The products fit a byte without wrapping: at most 63 * 4 = 252 for red, 47 * 5 = 235 for
    // green and 63 * 4 = 252 for blue.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.insert(pixels.end(), {static_cast<unsigned char>(x * 4), static_cast<unsigned char>(y * 5),
                                         static_cast<unsigned char>((x ^ y) * 4)});
    tjhandle encoder = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // A pitch of 0 means tightly packed rows. As the output pointer starts out null, the library
    // allocates the buffer, which has to go back through tjFree.
    const int status = tjCompress2(encoder, pixels.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 75,
                                   progressive ? TJFLAG_PROGRESSIVE : 0);
    tjDestroy(encoder);
    EXPECT_EQ(status, 0);
    std::string bytes(reinterpret_cast<const char*>(jpeg), status == 0 ? size : 0);
    tjFree(jpeg);
    return bytes;
}

// The progressive JPEG with its last scan repeated: each copy is another pass for the decoder.
std::string withRepeatedLastScan(const std::string& jpeg, int copies) {
    // FF DA starts a scan. Compressed data follows an FF byte with 00 or a restart marker, so the
    // last match is a real scan header, and the scan runs up to the closing FF D9.
    const std::size_t last = jpeg.rfind("\xff\xda");
    const std::string scan = jpeg.substr(last, jpeg.size() - 2 - last);
    std::string result = jpeg.substr(0, jpeg.size() - 2);
    for (int i = 0; i < copies; ++i) result += scan;
    return result + "\xff\xd9";
}

TEST(JpegLayout, CountsTheScansOfBaselineAndProgressiveFiles) {
    const auto baseline = jpegLayout(jpegOf(false));
    ASSERT_TRUE(baseline);
    EXPECT_FALSE(baseline->progressive);
    EXPECT_EQ(baseline->scans, 1);

    const std::string progressiveJpeg = jpegOf(true);
    const auto progressive = jpegLayout(progressiveJpeg);
    ASSERT_TRUE(progressive);
    EXPECT_TRUE(progressive->progressive);
    // How many scans a progressive file gets is the encoder's choice, hence a range.
    EXPECT_GE(progressive->scans, 6);
    EXPECT_LE(progressive->scans, 12);

    const auto hostile = jpegLayout(withRepeatedLastScan(progressiveJpeg, 1000));
    ASSERT_TRUE(hostile);
    EXPECT_EQ(hostile->scans, progressive->scans + 1000);
}

TEST(JpegLayout, SegmentsAndDataThatLookLikeScansAreNotCounted) {
    const std::string jpeg = jpegOf(false);
    // An EXIF block holding a thumbnail JPEG of its own, scan marker and all.
    const std::string thumbnail = jpegOf(false);
    // The segment length counts its own two bytes and the six of "Exif\0\0", so 8 is added. It is
    // stored high byte first.
    const std::size_t length = thumbnail.size() + 8;
    const std::string app1 =
        std::string("\xff\xe1") + char(length >> 8) + char(length & 0xff) + std::string("Exif\0\0", 6) + thumbnail;
    const auto withExif = jpegLayout(jpeg.substr(0, 2) + app1 + jpeg.substr(2));
    ASSERT_TRUE(withExif);
    EXPECT_EQ(withExif->scans, 1);
}

TEST(JpegLayout, ToleratesEveryCutAndRefusesWhatIsNoJpeg) {
    EXPECT_FALSE(jpegLayout(""));
    EXPECT_FALSE(jpegLayout("\x89PNG\r\n\x1a\n"));
    EXPECT_FALSE(jpegLayout("\xff"));
    const std::string jpeg = jpegOf(true);
    // Starting at 2 keeps the start marker whole, so each prefix still counts as a JPEG.
    for (std::size_t cut = 2; cut < jpeg.size(); cut += 7) {
        const auto layout = jpegLayout(std::string_view(jpeg).substr(0, cut));
        ASSERT_TRUE(layout) << cut;
        EXPECT_LE(layout->scans, 12) << cut;
    }
    // The explicit size of 8 keeps the zero bytes. A segment length of 0 cannot even cover its own
    // two bytes, so the FF DA after it must not be counted as a scan.
    const auto zeroLength = jpegLayout(std::string("\xff\xd8\xff\xe0\x00\x00\xff\xda", 8));
    ASSERT_TRUE(zeroLength);
    EXPECT_EQ(zeroLength->scans, 0);
}

}  // namespace
}  // namespace tavi
