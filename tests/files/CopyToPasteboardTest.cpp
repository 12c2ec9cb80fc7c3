/*
 * Checks how a list of file paths ends up on the pasteboard, using a simulated platform in place
 * of the desktop's. Each test calls FileGrabber::copyToPasteboard, which takes only the paths,
 * then reads the result from the fixture's sim: its contents, its clear count and its recorded
 * writes. GoogleTest builds a new fixture for each test, so those counts never carry over.
 */
#include <gtest/gtest.h>

#include "files/FileGrabber.h"
#include "platform/sim/SimPlatform.h"

namespace tavi {
namespace {

using Rep = std::pair<PasteboardType, std::string>;

// Takes the URL already encoded instead of deriving it from the path, so an encoding mistake can't
// slip into the expected value too.
PasteboardItem itemFor(const std::string& url, const std::string& path) {
    return {{Rep{PasteboardType::FileURL, url}, Rep{PasteboardType::PlainText, path}}};
}

class CopyToPasteboardTest : public ::testing::Test {
protected:
    SimPlatform sim;
};

TEST_F(CopyToPasteboardTest, OneFileBecomesOneItemWithItsURLAndPlainPath) {
    sim.paste.contents = {{{Rep{PasteboardType::PlainText, "copied before"}}}};

    EXPECT_TRUE(FileGrabber::copyToPasteboard({"/home/me/Downloads/a b.png"}));

    EXPECT_EQ(sim.paste.clears, 1);
    ASSERT_EQ(sim.paste.writes.size(), 1u);
    EXPECT_EQ(sim.paste.contents,
              std::vector{itemFor("file:///home/me/Downloads/a%20b.png", "/home/me/Downloads/a b.png")});
}

TEST_F(CopyToPasteboardTest, SeveralFilesAreWrittenInOneGoInListOrder) {
    // Deliberately unsorted, so sorting by name would fail the test.
    EXPECT_TRUE(FileGrabber::copyToPasteboard({"/d/c", "/d/a", "/d/b"}));

    ASSERT_EQ(sim.paste.writes.size(), 1u);
    EXPECT_EQ(sim.paste.writes[0].items, (std::vector{itemFor("file:///d/c", "/d/c"), itemFor("file:///d/a", "/d/a"),
                                                      itemFor("file:///d/b", "/d/b")}));
}

TEST_F(CopyToPasteboardTest, AThaiNameIsEncodedInTheURLAndKeptInThePath) {
    const std::string path = "/home/me/Desktop/รูป 1.png";
    EXPECT_TRUE(FileGrabber::copyToPasteboard({path}));

    // Each Thai character is three UTF-8 bytes, hence three escapes: ร becomes %E0%B8%A3.
    EXPECT_EQ(sim.paste.contents,
              std::vector{itemFor("file:///home/me/Desktop/%E0%B8%A3%E0%B8%B9%E0%B8%9B%201.png", path)});
}

TEST_F(CopyToPasteboardTest, AnEmptyListLeavesThePasteboardAlone) {
    const std::vector<PasteboardItem> before = {{{Rep{PasteboardType::PlainText, "copied before"}}}};
    sim.paste.contents = before;

    EXPECT_FALSE(FileGrabber::copyToPasteboard({}));

    EXPECT_EQ(sim.paste.clears, 0);
    EXPECT_TRUE(sim.paste.writes.empty());
    EXPECT_EQ(sim.paste.contents, before);
}

TEST_F(CopyToPasteboardTest, ARefusedWriteReportsFalseAndLeavesThePasteboardCleared) {
    sim.paste.contents = {{{Rep{PasteboardType::PlainText, "copied before"}}}};
    sim.paste.refuseWrites = true;

    EXPECT_FALSE(FileGrabber::copyToPasteboard({"/d/a"}));

    // Clearing precedes the write, so a refusal still loses the earlier text.
    EXPECT_EQ(sim.paste.clears, 1);
    EXPECT_TRUE(sim.paste.contents.empty());
}

}  // namespace
}  // namespace tavi
