// The data control pasteboard against the session's compositor, read and taken over by another
// client of it.
#include <gtest/gtest.h>

#include <QProcess>
#include <string>
#include <vector>

#include "platform/wayland/WaylandPasteboard.h"
#include "tests/platform/wayland/WaylandTest.h"

namespace tavi {
namespace {

using test::runDataControlClient;
using Selection = WaylandPasteboard::Selection;

// The URL and the path are passed separately and neither is derived from the other, so a test
// decides the percent-encoding itself, even for a path that is not valid UTF-8.
PasteboardItem fileItem(const std::string& url, const std::string& path) {
    return {{{PasteboardType::FileURL, url}, {PasteboardType::PlainText, path}}};
}

// The client looks for --primary only as its first argument and takes the next one as the command,
// hence prepend: {"read", type} becomes --primary read TYPE.
QStringList clientArguments(Selection selection, QStringList arguments) {
    if (selection == Selection::Primary) arguments.prepend("--primary");
    return arguments;
}

// Gets the body through a separate client process. A failed check here does not end the test:
// whatever output arrived is still returned and compared by the caller. Exit 3 means there was no
// selection or it lacked the type.
std::string read(Selection selection, const QString& type) {
    const auto result = runDataControlClient(clientArguments(selection, {"read", type}));
    EXPECT_TRUE(result.finished && result.exitCode == 0) << type.toStdString() << ": exit " << result.exitCode;
    return result.output.toStdString();
}

// The raw bytes of the text in this machine's byte order, without a byte order mark or terminator,
// to compare with what came through the pipe. Two bytes per code unit: u"ab" gives 4 bytes.
std::string utf16(const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
}

class WaylandPasteboardTest : public ::testing::TestWithParam<Selection> {
protected:
    // A failed assertion here keeps the test body from running, so the tests use pasteboard_
    // without checking it for null.
    void SetUp() override {
        ASSERT_TRUE(test::sessionConnection()) << "no Wayland compositor to connect to";
        pasteboard_ = WaylandPasteboard::create(test::sessionConnection(), GetParam());
        ASSERT_TRUE(pasteboard_) << "the compositor offers no data control";
    }

    std::unique_ptr<WaylandPasteboard> pasteboard_;
};

// Runs each TEST_P above and below once per selection, with the selection's name as the suffix of
// the test's name.
INSTANTIATE_TEST_SUITE_P(Selections, WaylandPasteboardTest, ::testing::Values(Selection::Clipboard, Selection::Primary),
                         [](const auto& instance) {
                             return instance.param == Selection::Clipboard ? "Clipboard" : "Primary";
                         });

// The same types and bodies as the X11 clipboard (Qt's) serves: text escaped of its controls,
// U+FFFD for a byte that is not UTF-8, Latin-1 with '?' under STRING and TEXT.
TEST_P(WaylandPasteboardTest, OffersEveryTypeTheX11ClipboardServesWithItsExactBody) {
    // The two names cover the hard cases: a character outside Latin-1, one inside it and a control
    // character here, then a byte that is not UTF-8 at all.
    const std::string thai = "/tmp/\xE0\xB8\x84 \xC3\xA9\n.txt";  // ค, é and a newline
    const std::string thaiUrl = "file:///tmp/%E0%B8%84%20%C3%A9%0A.txt";
    const std::string latin = "/tmp/caf\xE9";  // Latin-1 bytes, not UTF-8
    const std::string latinUrl = "file:///tmp/caf%E9";

    ASSERT_TRUE(pasteboard_->writeObjects({fileItem(thaiUrl, thai), fileItem(latinUrl, latin)}));

    const auto types = runDataControlClient(clientArguments(GetParam(), {"types"}));
    ASSERT_EQ(types.exitCode, 0);
    // The list comparison is sensitive to order, so this fixes the order of the types as well as
    // their presence.
    EXPECT_EQ(
        QString::fromUtf8(types.output).split('\n', Qt::SkipEmptyParts),
        QStringList({"text/uri-list", "text/x-moz-url", "x-special/gnome-copied-files", "x-special/mate-copied-files",
                     "text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT"}));
    // The newline inside the first name becomes %0A, which leaves the real newline to separate the
    // two paths. The lone E9 byte becomes EF BF BD, the UTF-8 form of U+FFFD.
    const std::string text = "/tmp/\xE0\xB8\x84 \xC3\xA9%0A.txt\n/tmp/caf\xEF\xBF\xBD";
    // The same text one byte per character: the Thai letter has no Latin-1 code and becomes '?', é
    // becomes the single byte E9, and the U+FFFD of the second name becomes '?' too.
    const std::string latin1Text = "/tmp/? \xE9%0A.txt\n/tmp/caf?";
    struct Case {
        const char* type;
        std::string body;
    };
    // The bodies differ in their details: text/uri-list ends each line with CRLF, the last
    // included; text/x-moz-url carries just the first file, in UTF-16; the copied-files types
    // start with "copy" and have no newline at the end.
    const Case cases[] = {
        {"text/uri-list", thaiUrl + "\r\n" + latinUrl + "\r\n"},
        {"text/x-moz-url", utf16(u"file:///tmp/%E0%B8%84%20%C3%A9%0A.txt\r\n")},
        {"x-special/gnome-copied-files", "copy\n" + thaiUrl + "\n" + latinUrl},
        {"x-special/mate-copied-files", "copy\n" + thaiUrl + "\n" + latinUrl},
        {"text/plain;charset=utf-8", text},
        {"text/plain", text},
        {"UTF8_STRING", text},
        {"STRING", latin1Text},
        {"TEXT", latin1Text},
    };
    for (const Case& c : cases) EXPECT_EQ(read(GetParam(), c.type), c.body) << c.type;
    // Being read, even many times by other clients, does not cost the pasteboard its selection.
    EXPECT_TRUE(pasteboard_->ownsContents());
}

TEST_P(WaylandPasteboardTest, OwnsItsContentsUntilAnotherClientTakesTheSelectionOrItIsCleared) {
    // Creating a pasteboard does not take the selection; writing to it does.
    EXPECT_FALSE(pasteboard_->ownsContents());
    ASSERT_TRUE(pasteboard_->writeObjects({fileItem("file:///tmp/first", "/tmp/first")}));
    // A second write replaces the pasteboard's own first one. Losing the older source must not
    // count as losing the selection to another client.
    ASSERT_TRUE(pasteboard_->writeObjects({fileItem("file:///tmp/mine", "/tmp/mine")}));
    EXPECT_TRUE(pasteboard_->ownsContents());
    EXPECT_EQ(read(GetParam(), "text/plain"), "/tmp/mine");

    // The other client serves its text until it loses the selection. The answer changes without
    // this process running its event loop.
    QProcess other;
    other.start(DATA_CONTROL_CLIENT, clientArguments(GetParam(), {"copy", "copied elsewhere"}));
    ASSERT_TRUE(other.waitForReadyRead(5000));
    // The client prints this after a roundtrip, so the compositor has handled its request before
    // ownership is asked about below.
    ASSERT_EQ(other.readLine().trimmed(), "copied");
    EXPECT_FALSE(pasteboard_->ownsContents());
    EXPECT_EQ(read(GetParam(), "text/plain"), "copied elsewhere");

    ASSERT_TRUE(pasteboard_->writeObjects({fileItem("file:///tmp/mine", "/tmp/mine")}));
    // While its connection holds, the client's copy loop ends only on the cancelled event, so its
    // exit shows that the compositor handed the selection back to this process.
    EXPECT_TRUE(test::processEventsUntil([&] { return other.state() == QProcess::NotRunning; }, 5000))
        << "the other client was not told it lost the selection";
    EXPECT_TRUE(pasteboard_->ownsContents());
    EXPECT_EQ(read(GetParam(), "text/uri-list"), "file:///tmp/mine\r\n");

    pasteboard_->clearContents();
    EXPECT_FALSE(pasteboard_->ownsContents());
    const auto left = runDataControlClient(clientArguments(GetParam(), {"types"}));
    // Exit 3 means no offer at all. A selection left behind with no types would print nothing but
    // exit 0.
    EXPECT_EQ(left.exitCode, 3) << "a selection is left: " << left.output.toStdString();
}

// Each pasteboard has its own selection: writing one leaves the other as it was.
TEST(WaylandPasteboards, TheClipboardAndThePrimarySelectionAreSeparate) {
    ASSERT_TRUE(test::sessionConnection());
    auto clipboard = WaylandPasteboard::create(test::sessionConnection(), Selection::Clipboard);
    auto primary = WaylandPasteboard::create(test::sessionConnection(), Selection::Primary);
    ASSERT_TRUE(clipboard && primary);
    ASSERT_TRUE(clipboard->writeObjects({fileItem("file:///tmp/clip", "/tmp/clip")}));
    // Written second on the same connection: if it reached the wrong selection, the clipboard read
    // below would return /tmp/prim.
    ASSERT_TRUE(primary->writeObjects({fileItem("file:///tmp/prim", "/tmp/prim")}));

    EXPECT_TRUE(clipboard->ownsContents());
    EXPECT_TRUE(primary->ownsContents());
    EXPECT_EQ(read(Selection::Clipboard, "text/plain"), "/tmp/clip");
    EXPECT_EQ(read(Selection::Primary, "text/plain"), "/tmp/prim");
}

// More than a pipe holds (64 KiB), so the write to a reader that never reads cannot finish.
TEST(WaylandPasteboards, AReaderThatNeverReadsHoldsUpNothingAndLosesItsPipe) {
    ASSERT_TRUE(test::sessionConnection());
    auto pasteboard = WaylandPasteboard::create(test::sessionConnection(), Selection::Clipboard);
    ASSERT_TRUE(pasteboard);
    std::vector<PasteboardItem> items;
    std::string uriList;
    for (int i = 0; i < 2000; ++i) {
        // Each line of the list is 74 bytes plus the digits of i, so the 2000 lines come to
        // 154,890 bytes, above the 131,072 asked for below.
        const std::string path = "/tmp/" + std::string(60, 'a') + std::to_string(i);
        items.push_back(fileItem("file://" + path, path));
        uriList += "file://" + path + "\r\n";
    }
    ASSERT_GT(uriList.size(), 2u * 65536);
    ASSERT_TRUE(pasteboard->writeObjects(items));

    QProcess holder;
    holder.start(DATA_CONTROL_CLIENT, {"hold", "text/uri-list"});
    ASSERT_TRUE(holder.waitForReadyRead(5000));
    ASSERT_EQ(holder.readLine().trimmed(), "holding");
    // The client sends its request before it prints "holding", but this process learns of it only
    // by running its event loop, so the pending write has to be waited for.
    ASSERT_TRUE(test::processEventsUntil([&] { return pasteboard->pendingWrites() == 1; }, 2000));

    // Meanwhile other readers get the whole body, and one that hangs up early costs nothing.
    EXPECT_EQ(read(Selection::Clipboard, "text/uri-list"), uriList);
    // This body is also larger than a pipe, so it cannot be written out in full before the reader
    // closes. Writing to a pipe without a reader raises SIGPIPE or fails with EPIPE, and this
    // process has to survive that.
    EXPECT_EQ(runDataControlClient({"close", "x-special/gnome-copied-files"}).exitCode, 0);
    EXPECT_TRUE(pasteboard->ownsContents());
    EXPECT_TRUE(pasteboard->writeObjects({fileItem("file:///tmp/next", "/tmp/next")}));
    EXPECT_EQ(read(Selection::Clipboard, "text/plain"), "/tmp/next");
    // The new contents do not end the transfer already under way. The holder's write alone
    // remains; those to the other readers have finished or been dropped.
    EXPECT_TRUE(test::processEventsUntil([&] { return pasteboard->pendingWrites() == 1; }, 2000));

    // Waits out the stall limit with two seconds to spare.
    EXPECT_TRUE(test::processEventsUntil([&] { return pasteboard->pendingWrites() == 0; },
                                         int(PipeWrites::stallLimit.count()) + 2000))
        << "the write to the stalled reader is still held";
    // The reader is still alive, so the write ended because this side gave up on it, not because
    // the pipe's other end closed.
    EXPECT_EQ(holder.state(), QProcess::Running);
    // The holder's loop ends by itself only when its connection fails, so it has to be killed.
    holder.kill();
    holder.waitForFinished();
}

}  // namespace
}  // namespace tavi
