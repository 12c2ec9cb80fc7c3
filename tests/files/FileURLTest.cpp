#include "files/FileURL.h"

#include <glib.h>
#include <gtest/gtest.h>

namespace tavi {
namespace {

TEST(FileURLTest, PercentEncodesEveryByteButUnreservedAndSlash) {
    struct Vector {
        std::string path;
        std::string url;
    };
    const Vector vectors[] = {
        {"/home/me/Downloads/a.png", "file:///home/me/Downloads/a.png"},
        {"/home/me/Downloads/a b.png", "file:///home/me/Downloads/a%20b.png"},
        {"/d/100%.txt", "file:///d/100%25.txt"},
        {"/d/#1?.txt", "file:///d/%231%3F.txt"},
        {"/d/A-Z_a~z.0-9", "file:///d/A-Z_a~z.0-9"},
        {"/d/x+y=z&w;q,r:s@t!$'()*[]", "file:///d/x%2By%3Dz%26w%3Bq%2Cr%3As%40t%21%24%27%28%29%2A%5B%5D"},
        {"/d/\"<>\\^`{|}", "file:///d/%22%3C%3E%5C%5E%60%7B%7C%7D"},
        // Thai: ไฟล์ is four letters of three UTF-8 bytes each.
        {"/home/me/ไฟล์.pdf", "file:///home/me/%E0%B9%84%E0%B8%9F%E0%B8%A5%E0%B9%8C.pdf"},
        // Latin-1 "é" alone and a stray continuation byte: not UTF-8, still kept byte for byte.
        {"/d/caf\xE9\x80.txt", "file:///d/caf%E9%80.txt"},
        {"/d/line\nbreak\ttab", "file:///d/line%0Abreak%09tab"},
        {"/d/\x7F\x01", "file:///d/%7F%01"},
        {"/", "file:///"},
    };
    for (const auto& v : vectors) EXPECT_EQ(fileURL(v.path), v.url) << v.path;
}

// What a receiving application makes of the URL: GLib's own parser gives back the path's bytes,
// whatever they are.
TEST(FileURLTest, GLibReadsBackEveryPath) {
    std::string everyByte = "/d/";
    for (int byte = 1; byte < 256; ++byte)
        if (byte != '/') everyByte += static_cast<char>(byte);
    const std::string paths[] = {"/home/me/Downloads/a b.png", "/d/100%25.txt", "/d/%E0%B9%84", "/d/ไฟล์ (1).pdf",
                                 "/d/caf\xE9\x80.txt",          "/",             everyByte};
    for (const std::string& path : paths) {
        gchar* back = g_filename_from_uri(fileURL(path).c_str(), nullptr, nullptr);
        ASSERT_NE(back, nullptr) << fileURL(path);
        EXPECT_EQ(std::string(back), path);
        g_free(back);
    }
}

}  // namespace
}  // namespace tavi
