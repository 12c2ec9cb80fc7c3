/*
 * Checks the clipboard bodies made for copied files: plain text, a URI list and a copied-files
 * body. The raw path feeds the plain text, while the URL bodies get the result of fileURL, so the
 * two routes escape independently. Expected strings are written out in full, which makes a change
 * in either escaping show up as a mismatch.
 */
#include "platform/linux/formats/ClipboardBodies.h"

#include <gtest/gtest.h>

#include "files/FileURL.h"

namespace tavi {
namespace {

// A file name is outside input: its text form must never act as a key press in a terminal,
// while its URL forms keep every byte for the file manager that decodes them.
TEST(ClipboardBodies, TextFormsEscapeControlCharactersAndURLFormsKeepEveryByte) {
    struct Case {
        const char* name;
        std::string path;
        std::string text;
        std::string url;
    };
    // UTF-8 writes the C1 controls as C2 80 to C2 9F, so C2 85 becomes %C2%85 in the text while C2
    // A0 stays raw. In C2 7F only the 7F is a control, so the C2 before it is kept. A literal % is
    // escaped in the URL but not in the text.
    const Case cases[] = {
        {"plain name", "/d/a b%#?.txt", "/d/a b%#?.txt", "file:///d/a%20b%25%23%3F.txt"},
        {"Thai letters", "/d/รูป.png", "/d/รูป.png", "file:///d/%E0%B8%A3%E0%B8%B9%E0%B8%9B.png"},
        {"newlines that would run a command", "/d/report\ntouch PWNED\n.txt", "/d/report%0Atouch PWNED%0A.txt",
         "file:///d/report%0Atouch%20PWNED%0A.txt"},
        {"carriage return and tab", "/d/a\rb\tc", "/d/a%0Db%09c", "file:///d/a%0Db%09c"},
        {"escape sequence", "/d/\x1B]0;x\x07.txt", "/d/%1B]0;x%07.txt", "file:///d/%1B%5D0%3Bx%07.txt"},
        {"first and last C0, DEL", "/d/\x01\x1F\x7F", "/d/%01%1F%7F", "file:///d/%01%1F%7F"},
        {"C1 controls in UTF-8",
         "/d/a\xC2\x85"
         "b\xC2\x9B"
         "c",
         "/d/a%C2%85b%C2%9Bc", "file:///d/a%C2%85b%C2%9Bc"},
        {"letters beside the C1 range", "/d/\xC2\xA0\xC2\x7F", "/d/\xC2\xA0\xC2%7F", "file:///d/%C2%A0%C2%7F"},
        {"a lone C2 at the end", "/d/x\xC2", "/d/x\xC2", "file:///d/x%C2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string url = fileURL(c.path);
        EXPECT_EQ(url, c.url);
        EXPECT_EQ(ClipboardBodies::plainText({c.path}), c.text);
        // Even a single URI ends in CRLF, whereas the copied-files body has no newline at its end.
        EXPECT_EQ(ClipboardBodies::uriList({url}), c.url + "\r\n");
        EXPECT_EQ(ClipboardBodies::copiedFiles({url}), "copy\n" + c.url);
    }
}

TEST(ClipboardBodies, SeveralPathsAreOneLineEachWithTheirControlsEscaped) {
    // A newline inside a name turns into %0A, so a raw newline can only be the separator between
    // paths.
    EXPECT_EQ(ClipboardBodies::plainText({"/d/a\nb", "/d/c", "/d/\x1B"}), "/d/a%0Ab\n/d/c\n/d/%1B");
    EXPECT_EQ(ClipboardBodies::plainText({}), "");
}

}  // namespace
}  // namespace tavi
