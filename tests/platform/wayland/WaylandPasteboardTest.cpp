// The data control pasteboard against the session's compositor, read, taken over and flooded by
// another client of it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/wayland/WaylandPasteboard.h"
#include "tests/platform/wayland/WaylandTest.h"

namespace tavi {
namespace {

using test::runDataControlClient;
using Selection = WaylandPasteboard::Selection;

// The connection's device, as the pasteboards see it.
std::shared_ptr<DataControl> sessionDataControl() { return DataControl::of(test::sessionConnection()); }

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
struct LargeSelection {
    std::vector<PasteboardItem> items;
    std::string uriList;
    LargeSelection() {
        for (int i = 0; i < 2000; ++i) {
            const std::string path = "/tmp/" + std::string(60, 'a') + std::to_string(i);
            items.push_back(fileItem("file://" + path, path));
            uriList += "file://" + path + "\r\n";
        }
    }
};

TEST(WaylandPasteboards, AReaderThatNeverReadsHoldsUpNothingAndLosesItsPipe) {
    ASSERT_TRUE(test::sessionConnection());
    auto pasteboard = WaylandPasteboard::create(test::sessionConnection(), Selection::Clipboard);
    ASSERT_TRUE(pasteboard);
    const LargeSelection large;
    const std::string& uriList = large.uriList;
    ASSERT_GT(uriList.size(), 2u * 65536);
    ASSERT_TRUE(pasteboard->writeObjects(large.items));

    QProcess holder;
    holder.start(DATA_CONTROL_CLIENT, {"hold", "text/uri-list"});
    ASSERT_TRUE(holder.waitForReadyRead(5000));
    ASSERT_EQ(holder.readLine().trimmed(), "holding");
    ASSERT_TRUE(test::processEventsUntil([&] { return pasteboard->pendingWrites() == 1; }, 2000));

    // Meanwhile other readers get the whole body, and one that hangs up early costs nothing.
    EXPECT_EQ(read(Selection::Clipboard, "text/uri-list"), uriList);
    EXPECT_EQ(runDataControlClient({"close", "x-special/gnome-copied-files"}).exitCode, 0);
    EXPECT_TRUE(pasteboard->ownsContents());
    EXPECT_TRUE(pasteboard->writeObjects({fileItem("file:///tmp/next", "/tmp/next")}));
    EXPECT_EQ(read(Selection::Clipboard, "text/plain"), "/tmp/next");
    EXPECT_TRUE(test::processEventsUntil([&] { return pasteboard->pendingWrites() == 1; }, 2000));

    EXPECT_TRUE(test::processEventsUntil([&] { return pasteboard->pendingWrites() == 0; },
                                         int(PipeWrites::stallLimit.count()) + 2000))
        << "the write to the stalled reader is still held";
    EXPECT_EQ(holder.state(), QProcess::Running);
    holder.kill();
    holder.waitForFinished();
}

// The standard form where the compositor offers it; a reader of either form the compositor
// offers reads what the agent serves, on both selections.
TEST(DataControlForms, TheStandardFormWhereOfferedServesReadersOfEitherForm) {
    const auto connection = test::sessionConnection();
    ASSERT_TRUE(connection);
    const auto dataControl = sessionDataControl();
    ASSERT_TRUE(dataControl);
    const bool ext = connection->has("ext_data_control_manager_v1");
    const bool wlr = connection->has("zwlr_data_control_manager_v1");
    EXPECT_STREQ(dataControl->managerInterface(), ext ? "ext_data_control_manager_v1" : "zwlr_data_control_manager_v1");
    std::printf("data control: the compositor offers%s%s; the agent uses %s\n", ext ? " ext" : "", wlr ? " wlr" : "",
                dataControl->managerInterface());

    auto clipboard = WaylandPasteboard::create(connection, Selection::Clipboard);
    auto primary = WaylandPasteboard::create(connection, Selection::Primary);
    ASSERT_TRUE(clipboard && primary);
    ASSERT_TRUE(clipboard->writeObjects({fileItem("file:///tmp/clip", "/tmp/clip")}));
    ASSERT_TRUE(primary->writeObjects({fileItem("file:///tmp/prim", "/tmp/prim")}));
    struct Form {
        bool offered;
        QStringList option;
        const char* manager;
    };
    for (const Form& form :
         {Form{ext, {}, "ext_data_control_manager_v1"}, Form{wlr, {"--wlr"}, "zwlr_data_control_manager_v1"}}) {
        if (!form.offered) continue;
        const auto used = runDataControlClient(form.option + QStringList{"protocol"});
        ASSERT_EQ(used.output.trimmed().toStdString(), form.manager);
        const auto clip = runDataControlClient(form.option + QStringList{"read", "text/plain"});
        EXPECT_EQ(clip.output.toStdString(), "/tmp/clip") << form.manager;
        const auto prim = runDataControlClient(form.option + QStringList{"--primary", "read", "text/plain"});
        EXPECT_EQ(prim.output.toStdString(), "/tmp/prim") << form.manager;
    }
}

// Hostile clients of the session: floods that must leave the agent connected, holding nothing
// after them, and pasting as before. The agent's main thread is kept busy while they start, as
// a working agent's may be: nothing of them may wait for it. The agent here has a connection of
// its own, so that a compositor that drops it fails this case alone.
class DataControlFloods : public ::testing::Test {
protected:
    static constexpr std::chrono::milliseconds recoveryLimit{6000};
    static constexpr std::chrono::milliseconds busy{2000};

    void SetUp() override { connect(); }

    void connect() {
        clipboard_.reset();
        primary_.reset();
        test::ensureCoreApplication();
        connection_ = WaylandConnection::connect();
        ASSERT_TRUE(connection_);
        clipboard_ = WaylandPasteboard::create(connection_, Selection::Clipboard);
        primary_ = WaylandPasteboard::create(connection_, Selection::Primary);
        ASSERT_TRUE(clipboard_ && primary_);
        // A writing left over from an earlier test would count against the figures here.
        ASSERT_TRUE(test::processEventsUntil([&] { return clipboard_->pendingWrites() == 0; },
                                             int(PipeWrites::stallLimit.count()) + 2000));
    }

    static int openDescriptors() {
        return int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
    }

    // Starts a flooding client and waits until it is connected and ready.
    static bool startFlooder(QProcess& flooder, const QStringList& arguments) {
        flooder.start(DATA_CONTROL_CLIENT, arguments);
        if (flooder.waitForReadyRead(5000) && flooder.readLine().trimmed() == "ready") return true;
        flooder.waitForFinished(1000);
        ADD_FAILURE() << "the flooding client did not start: exit " << flooder.exitCode() << ", "
                      << flooder.readAllStandardError().toStdString();
        return false;
    }
    // Sets a started flooding client going.
    static void letGo(QProcess& flooder) {
        flooder.write("go\n");
        flooder.waitForBytesWritten(1000);
    }
    static bool flooded(QProcess& flooder) {
        flooder.waitForReadyRead(0);
        return flooder.canReadLine() && flooder.readLine().trimmed() == "flooded";
    }

    // Whether a listening client is still connected, by the round trip it makes on being asked.
    static bool stillConnected(QProcess& listener) {
        listener.write("check\n");
        listener.waitForBytesWritten(1000);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            while (listener.canReadLine()) {
                if (listener.readLine().trimmed() == "connected") return true;
            }
            if (listener.state() != QProcess::Running) return false;
            listener.waitForReadyRead(100);
        }
        return false;
    }

    // The descriptors back to `baseline`, within the limit; the time it took, or -1.
    long long recover(int baseline, const char* what) {
        QElapsedTimer clock;
        clock.start();
        int peak = openDescriptors();
        const bool back = test::processEventsUntil(
            [&] {
                const int now = openDescriptors();
                peak = std::max(peak, now);
                peakWrites_ = std::max(peakWrites_, clipboard_->pendingWrites());
                return now <= baseline;
            },
            int(recoveryLimit.count()));
        std::printf(
            "%s: %d descriptors before, %d at most after, back in %lld ms; %zu bodies written at most at once\n", what,
            baseline, peak, back ? clock.elapsed() : -1LL, peakWrites_);
        return back ? clock.elapsed() : -1;
    }

    void expectPasteWorks() {
        ASSERT_FALSE(connection_->isLost()) << "the compositor dropped the agent";
        ASSERT_TRUE(connection_->roundtrip());
        ASSERT_TRUE(clipboard_->writeObjects({fileItem("file:///tmp/after", "/tmp/after")}));
        ASSERT_TRUE(primary_->writeObjects({fileItem("file:///tmp/after-primary", "/tmp/after-primary")}));
        EXPECT_EQ(read(Selection::Clipboard, "text/uri-list"), "file:///tmp/after\r\n");
        EXPECT_EQ(read(Selection::Primary, "text/plain"), "/tmp/after-primary");
    }

    std::shared_ptr<WaylandConnection> connection_;
    std::unique_ptr<WaylandPasteboard> clipboard_;
    std::unique_ptr<WaylandPasteboard> primary_;
    std::size_t peakWrites_ = 0;
};

// Each request holds a pipe the client never reads, for a body larger than the pipe: only a few
// are written to at once, the others closed at once, and the few given up after the stall limit.
TEST_F(DataControlFloods, TenThousandUnreadRequestsHoldNothingForLong) {
    const LargeSelection large;
    ASSERT_TRUE(clipboard_->writeObjects(large.items));
    QProcess flooder;
    ASSERT_TRUE(startFlooder(flooder, {"flood-requests", "10000", "text/uri-list"}));
    const int baseline = openDescriptors();
    letGo(flooder);
    std::this_thread::sleep_for(busy);
    ASSERT_TRUE(test::processEventsUntil(
        [&] {
            peakWrites_ = std::max(peakWrites_, clipboard_->pendingWrites());
            return flooded(flooder) || flooder.state() == QProcess::NotRunning;
        },
        120000));
    ASSERT_EQ(flooder.state(), QProcess::Running)
        << "the flooding client failed: " << flooder.readAllStandardError().toStdString();
    EXPECT_GE(recover(baseline, "10000 unread requests"), 0) << "the agent still holds descriptors";
    EXPECT_LE(peakWrites_, DataControl::maxWrites);
    EXPECT_GT(peakWrites_, 0u) << "no body was written to the flooding client";
    expectPasteWorks();
    flooder.kill();
    flooder.waitForFinished();
}

// A storm of another client's selections, the first of them taking the clipboard the agent
// holds (as it does after a paste), while the agent's main thread is busy. A plain listener of
// the same storm shows its force: on a loaded machine KWin 5.27 drops a client that falls behind
// (its buffer to it fills), the listener as often as the agent's clipboard connection. The storm
// never reaches the agent's own connection, and the clipboard works after it either way.
TEST_F(DataControlFloods, AThousandSelectionsOfThreeHundredTypesLeaveTheAgentConnected) {
    ASSERT_TRUE(clipboard_->writeObjects({fileItem("file:///tmp/pasted", "/tmp/pasted")}));
    QProcess listener;
    listener.start(DATA_CONTROL_CLIENT, {"listen"});
    ASSERT_TRUE(listener.waitForReadyRead(5000));
    ASSERT_EQ(listener.readLine().trimmed(), "listening");
    QProcess flooder;
    ASSERT_TRUE(startFlooder(flooder, {"flood-selections", "1000", "300"}));
    const int baseline = openDescriptors();
    letGo(flooder);
    std::this_thread::sleep_for(busy);
    ASSERT_TRUE(flooder.waitForFinished(120000));
    EXPECT_EQ(flooder.exitCode(), 0) << flooder.readAllStandardError().toStdString();
    EXPECT_EQ(flooder.readAllStandardOutput().trimmed(), "flooded");
    // Either is told of a drop only by a request of its own: each makes a round trip.
    const bool listenerStayed = stillConnected(listener);
    std::printf("1000 selections of 300 types: a plain listener %s\n",
                listenerStayed ? "stayed connected" : "was dropped");
    listener.kill();
    listener.waitForFinished();
    ASSERT_TRUE(connection_->roundtrip()) << "the storm reached the agent's own connection";
    EXPECT_GE(recover(baseline, "1000 selections of 300 types"), 0);
    expectPasteWorks();
}

// The agent held up (stopped) through a storm: KWin drops its clipboard connection, whose buffer
// fills, and nothing else; the next selection the agent sets goes through a new connection.
TEST_F(DataControlFloods, AStormTheAgentSleepsThroughCostsItOnlyItsClipboardConnection) {
    ASSERT_TRUE(clipboard_->writeObjects({fileItem("file:///tmp/pasted", "/tmp/pasted")}));
    QProcess flooder;
    ASSERT_TRUE(startFlooder(flooder, {"flood-selections", "1000", "300"}));
    testing::internal::CaptureStderr();
    letGo(flooder);
    const pid_t agent = getpid();
    const pid_t waker = fork();
    if (waker == 0) {
        // Stops the agent as the storm begins, lets it run its course and continues the agent.
        kill(agent, SIGSTOP);
        sleep(2);
        kill(agent, SIGCONT);
        _exit(0);
    }
    int status = 0;
    if (waker > 0) waitpid(waker, &status, 0);
    ASSERT_TRUE(flooder.waitForFinished(120000));
    EXPECT_EQ(flooder.readAllStandardOutput().trimmed(), "flooded");
    EXPECT_TRUE(connection_->roundtrip()) << "the storm reached the agent's own connection";
    EXPECT_FALSE(clipboard_->ownsContents());
    expectPasteWorks();
    const std::string said = testing::internal::GetCapturedStderr();
    std::printf("%s", said.c_str());
    EXPECT_NE(said.find("tavi: lost the clipboard's Wayland connection"), std::string::npos)
        << "KWin kept the connection through the storm: the case shows nothing";
    EXPECT_EQ(said.find("tavi: lost the Wayland compositor"), std::string::npos);
}

}  // namespace
}  // namespace tavi
