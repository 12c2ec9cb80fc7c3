/*
 * Copies files through FileGrabber and reads the X selections back target by target, comparing
 * exact bytes. The expected bodies follow three patterns: text/uri-list ends each URL with CRLF,
 * the x-special forms put a copy line before URLs joined by LF, and the text forms join plain
 * paths with LF. Other tests follow ownership through platform().pasteboard() and
 * platform().primarySelection(), with xclip acting as a second client. The clipboard outlives a
 * test, so each one first puts there the contents it relies on.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>

#include "files/FileGrabber.h"
#include "files/FileURL.h"
#include "platform/Platform.h"
#include "support/ExternalCommand.h"

namespace tavi {
namespace {

using test::readClipboard;

class QtPasteboardTest : public ::testing::Test {
protected:
    void SetUp() override { test::desktopPlatform(); }
};

TEST_F(QtPasteboardTest, OffersTheFileInEverySpellingLinuxApplicationsRead) {
    // Thai letters and spaces make the URL and the text differ: in UTF-8 ร is the three bytes E0
    // B8 A3, hence %E0%B8%A3, and a space is %20, while the text forms carry the path unchanged.
    const std::string path = "/home/me/Downloads/รายงาน ฉบับที่ 2.pdf";
    const std::string url =
        "file:///home/me/Downloads/"
        "%E0%B8%A3%E0%B8%B2%E0%B8%A2%E0%B8%87%E0%B8%B2%E0%B8%99%20"
        "%E0%B8%89%E0%B8%9A%E0%B8%B1%E0%B8%9A%E0%B8%97%E0%B8%B5%E0%B9%88%202.pdf";
    ASSERT_EQ(fileURL(path), url);

    ASSERT_TRUE(FileGrabber::copyToPasteboard({path}));

    // TARGETS is the X target that lists the formats on offer, here one a line; skipping empty
    // parts drops the piece after a final newline.
    const QStringList targets = QString::fromLatin1(readClipboard("TARGETS")).split('\n', Qt::SkipEmptyParts);
    for (const char* target : {"text/uri-list", "x-special/gnome-copied-files", "x-special/mate-copied-files",
                               "text/plain", "text/plain;charset=utf-8", "UTF8_STRING"}) {
        EXPECT_TRUE(targets.contains(target)) << target << " in " << targets.join(' ').toStdString();
    }
    // Listed, a Latin-1 form is what mutter hands a Wayland client asking for text/plain.
    for (const char* target : {"STRING", "TEXT"}) {
        EXPECT_FALSE(targets.contains(target)) << target << " in " << targets.join(' ').toStdString();
    }
    for (const QString& target : targets) {
        EXPECT_FALSE(target.startsWith("image/") || target == "application/octet-stream") << target.toStdString();
    }
    struct Case {
        const char* target;
        std::string body;
    };
    // Whole strings are compared, so endings count: the URI list closes with CRLF even for one
    // file, and the other bodies end without a newline.
    const Case cases[] = {
        {"text/uri-list", url + "\r\n"},
        {"x-special/gnome-copied-files", "copy\n" + url},
        {"x-special/mate-copied-files", "copy\n" + url},
        {"text/plain", path},
        {"text/plain;charset=utf-8", path},
        {"UTF8_STRING", path},
    };
    for (const Case& c : cases) EXPECT_EQ(readClipboard(c.target).toStdString(), c.body) << c.target;
}

TEST_F(QtPasteboardTest, SeveralFilesShareOneOfferInListOrder) {
    // b comes before a here, so an offer sorted by name would fail.
    ASSERT_TRUE(FileGrabber::copyToPasteboard({"/tmp/b 1", "/tmp/a", "/tmp/ค"}));

    EXPECT_EQ(readClipboard("text/uri-list").toStdString(),
              "file:///tmp/b%201\r\nfile:///tmp/a\r\nfile:///tmp/%E0%B8%84\r\n");
    EXPECT_EQ(readClipboard("x-special/gnome-copied-files").toStdString(),
              "copy\nfile:///tmp/b%201\nfile:///tmp/a\nfile:///tmp/%E0%B8%84");
    EXPECT_EQ(readClipboard("text/plain").toStdString(), "/tmp/b 1\n/tmp/a\n/tmp/ค");
}

TEST_F(QtPasteboardTest, ANonUTF8NameKeepsItsBytesInTheURL) {
    // E9 opens a three-byte sequence in UTF-8 and a dot cannot continue it, so this name is not
    // valid UTF-8. The URL escapes the byte as %E9 and still names the file; the text form
    // replaces it and no longer does.
    ASSERT_TRUE(FileGrabber::copyToPasteboard({"/tmp/caf\xE9.txt"}));

    EXPECT_EQ(readClipboard("text/uri-list").toStdString(), "file:///tmp/caf%E9.txt\r\n");
    EXPECT_EQ(readClipboard("text/plain").toStdString(), "/tmp/caf\xEF\xBF\xBD.txt");  // U+FFFD in the text
}

// A terminal reads one of the text forms, a file manager one of the URL forms.
TEST_F(QtPasteboardTest, EveryTextFormEscapesControlCharactersAndTheURLsKeepThem) {
    // Pasted raw into a shell, the newlines would end one command line and start another, and ESC
    // [2J clears a terminal's screen.
    const std::string path = "/tmp/report\ntouch PWNED\n\x1B[2J\x7F.txt";
    const std::string url = "file:///tmp/report%0Atouch%20PWNED%0A%1B%5B2J%7F.txt";
    // Only the control bytes change in text: newline to %0A, ESC to %1B, DEL to %7F. The spaces
    // and the bracket stay, whereas the URL above escapes them too.
    const std::string text = "/tmp/report%0Atouch PWNED%0A%1B[2J%7F.txt";

    ASSERT_TRUE(FileGrabber::copyToPasteboard({path}));

    // STRING and TEXT are not listed, but served to a client that asks for them by name.
    for (const char* target : {"text/plain", "text/plain;charset=utf-8", "UTF8_STRING", "STRING", "TEXT"}) {
        EXPECT_EQ(readClipboard(target).toStdString(), text) << target;
    }
    EXPECT_EQ(readClipboard("text/uri-list").toStdString(), url + "\r\n");
    EXPECT_EQ(readClipboard("x-special/gnome-copied-files").toStdString(), "copy\n" + url);
    EXPECT_EQ(readClipboard("x-special/mate-copied-files").toStdString(), "copy\n" + url);
}

TEST_F(QtPasteboardTest, OwnsItsContentsUntilAnotherWriterTakesTheClipboard) {
    ASSERT_TRUE(FileGrabber::copyToPasteboard({"/tmp/mine"}));
    EXPECT_TRUE(platform().pasteboard().ownsContents());

    // xclip serves its text in the background until someone takes the clipboard back. The
    // answer changes without this process reading the server's notice of the new owner.
    QProcess other;
    other.start("xclip", {"-selection", "clipboard", "-i"});
    ASSERT_TRUE(other.waitForStarted());
    other.write("copied elsewhere");
    // xclip reads its input to the end before it serves it; without this end of input
    // waitForFinished would time out.
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished());
    QElapsedTimer clock;
    clock.start();
    while (platform().pasteboard().ownsContents() && clock.elapsed() < 3000) QThread::msleep(5);
    EXPECT_FALSE(platform().pasteboard().ownsContents());
    test::processEventsFor(100);
    EXPECT_FALSE(platform().pasteboard().ownsContents());
    EXPECT_EQ(readClipboard("UTF8_STRING").toStdString(), "copied elsewhere");

    ASSERT_TRUE(FileGrabber::copyToPasteboard({"/tmp/mine"}));
    EXPECT_TRUE(platform().pasteboard().ownsContents());
    // The clipboard stays with this process here, so ownsContents has to tell the pasteboard's own
    // offer from other contents set through Qt.
    QGuiApplication::clipboard()->setText("another part of this process");
    EXPECT_FALSE(platform().pasteboard().ownsContents());

    ASSERT_TRUE(FileGrabber::copyToPasteboard({"/tmp/mine"}));
    platform().pasteboard().clearContents();
    EXPECT_FALSE(platform().pasteboard().ownsContents());
}

TEST_F(QtPasteboardTest, AnEmptyListLeavesWhatWasCopiedBefore) {
    QGuiApplication::clipboard()->setText("copied before");

    EXPECT_FALSE(FileGrabber::copyToPasteboard({}));

    EXPECT_EQ(readClipboard("UTF8_STRING").toStdString(), "copied before");
}

TEST_F(QtPasteboardTest, EachWriteReplacesTheWholeOffer) {
    // Two files first and one after: a leftover of the first write would show as an extra line.
    ASSERT_TRUE(FileGrabber::copyToPasteboard({"/tmp/first", "/tmp/second"}));
    ASSERT_TRUE(FileGrabber::copyToPasteboard({"/tmp/third"}));

    EXPECT_EQ(readClipboard("text/uri-list").toStdString(), "file:///tmp/third\r\n");
    EXPECT_EQ(readClipboard("text/plain").toStdString(), "/tmp/third");
}

// xterm pastes the primary selection: the same offer goes there, with its text escaped, and
// the clipboard is another selection that it leaves alone.
TEST_F(QtPasteboardTest, ThePrimarySelectionGetsTheSameOfferAndIsOwnedUntilAnotherClientSelects) {
    // In xclip -o prints the selection and -t picks the target, so this reads from the primary
    // selection what readClipboard reads from the clipboard.
    const auto readPrimary = [](const QString& target) {
        return test::runCommand("xclip", {"-selection", "primary", "-o", "-t", target}).output.toStdString();
    };
    ASSERT_TRUE(FileGrabber::copyToPasteboard({"/tmp/on the clipboard"}));
    const std::string path = "/tmp/รูป\n\x1B[2J.png";

    ASSERT_TRUE(FileGrabber::copyToPrimarySelection({path}));

    EXPECT_TRUE(platform().primarySelection().ownsContents());
    EXPECT_TRUE(platform().pasteboard().ownsContents());
    EXPECT_EQ(readPrimary("UTF8_STRING"), "/tmp/รูป%0A%1B[2J.png");
    EXPECT_EQ(readPrimary("text/uri-list"), fileURL(path) + "\r\n");
    EXPECT_EQ(readClipboard("UTF8_STRING").toStdString(), "/tmp/on the clipboard");

    QProcess other;
    other.start("xclip", {"-selection", "primary", "-i"});
    ASSERT_TRUE(other.waitForStarted());
    other.write("selected elsewhere");
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished());
    // Unlike the clipboard test, this wait handles Qt events as it polls, for up to 3 seconds.
    EXPECT_TRUE(test::processEventsUntil([] { return !platform().primarySelection().ownsContents(); }, 3000));
    EXPECT_TRUE(platform().pasteboard().ownsContents());
    EXPECT_EQ(readPrimary("UTF8_STRING"), "selected elsewhere");
}

}  // namespace
}  // namespace tavi
