// The agent against neighbours that misbehave while it works: another client taking the
// clipboard, the source folder changing under an open dial, a file vanishing mid-run, settings
// it cannot make sense of. And a whole road never writes inside the source folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstring>

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMimeData>
#include <map>

#include "support/PasteRoadTest.h"

#include <X11/keysym.h>

namespace tavi::test {
namespace {

// Everything about a folder tree that a write would change: each entry's path, type, mode,
// size, modification and status-change times, and each file's content hash.
std::map<QString, QString> fingerprint(const QString& folder) {
    std::map<QString, QString> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    auto describe = [&](const QString& path) {
        struct stat info {};
        if (lstat(QFile::encodeName(path).constData(), &info) != 0) return QString("unreadable");
        QString text = QString("mode %1 size %2 mtime %3.%4 ctime %5.%6")
                           .arg(info.st_mode, 0, 8)
                           .arg(info.st_size)
                           .arg(info.st_mtim.tv_sec)
                           .arg(info.st_mtim.tv_nsec)
                           .arg(info.st_ctim.tv_sec)
                           .arg(info.st_ctim.tv_nsec);
        QFile file(path);
        if (S_ISREG(info.st_mode) && file.open(QIODevice::ReadOnly))
            text += " sha256 " + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        return text;
    };
    entries["."] = describe(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        entries[QDir(folder).relativeFilePath(path)] = describe(path);
    }
    return entries;
}

class Faults : public PasteRoadTest {
protected:
    void SetUp() override { ASSERT_TRUE(display.isOpen()); }

    std::optional<X11Display::WindowInfo> alert() const { return display.shownWindowTitled("tavi", "Tavi"); }

    void openDial() {
        shake();
        ASSERT_TRUE(waitForDial()) << "no dial after the shake";
        processEventsFor(400);
    }

    // The agent over a paste target, with a shake's dial open.
    void startWithDialOpen() {
        ASSERT_NO_FATAL_FAILURE(startAgentOverTarget());
        ASSERT_NO_FATAL_FAILURE(openDial());
    }

    // The agent is alive and still answers a shake: with files the dial, without the alert.
    void expectStillServing(bool withFiles) {
        processEventsFor(1300);  // past the detector's cooldown
        ASSERT_TRUE(agent.isRunning());
        shake();
        if (withFiles) {
            EXPECT_TRUE(waitForDial()) << "no dial after the fault";
            xdotool({"key", "Escape"});
            EXPECT_TRUE(waitForNoDial());
        } else {
            EXPECT_TRUE(processEventsUntil([&] { return alert().has_value(); }, 3000)) << "no alert after the fault";
            xdotool({"key", "Return"});
            EXPECT_TRUE(processEventsUntil([&] { return !alert(); }, 3000));
        }
        EXPECT_TRUE(agent.isRunning());
    }
};

TEST_F(Faults, AnotherClientTakingTheClipboardMidRunDoesNotStopTheRun) {
    const auto urls = agent.addDownloads({"a.txt", "b.txt", "c.txt", "d.txt"});
    ASSERT_NO_FATAL_FAILURE(startWithDialOpen());

    xdotool({"key", "4"});
    ASSERT_TRUE(waitForPastes(*target, 1));
    // xclip serves its text in the background until someone takes the clipboard back.
    QProcess thief;
    thief.start("xclip", {"-selection", "clipboard", "-i"});
    ASSERT_TRUE(thief.waitForStarted());
    thief.write("taken by another application");
    thief.closeWriteChannel();
    ASSERT_TRUE(thief.waitForFinished());
    ASSERT_EQ(readClipboard("UTF8_STRING"), "taken by another application");

    ASSERT_TRUE(waitForPastes(*target, 4)) << "the run stopped after the clipboard was taken";
    processEventsFor(800);
    EXPECT_EQ(urlsOf(target->pastes()), urls);
    EXPECT_NO_FATAL_FAILURE(expectStillServing(true));
}

struct FolderFault {
    const char* what;
    std::function<void(const QString& downloads)> apply;
};

void PrintTo(const FolderFault& fault, std::ostream* out) { *out << fault.what; }

class SourceFolderFaults : public Faults, public ::testing::WithParamInterface<FolderFault> {};

TEST_P(SourceFolderFaults, WhileTheDialIsOpenNothingIsPastedAndTheAgentGoesOn) {
    agent.addDownloads({"a.txt", "b.txt", "c.txt"});
    ASSERT_NO_FATAL_FAILURE(startWithDialOpen());

    GetParam().apply(agent.downloads());
    xdotool({"key", "2"});
    ASSERT_TRUE(waitForNoDial());
    processEventsFor(1500);
    EXPECT_TRUE(target->pastes().empty()) << GetParam().what;
    EXPECT_NO_FATAL_FAILURE(expectStillServing(false)) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SourceFolderFaults,
    ::testing::Values(FolderFault{"removed", [](const QString& downloads) { QDir(downloads).removeRecursively(); }},
                      FolderFault{"replaced by a file",
                                  [](const QString& downloads) {
                                      QDir(downloads).removeRecursively();
                                      QFile file(downloads);
                                      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                                      file.write("not a folder\n");
                                  }}),
    [](const auto& test) { return test.index == 0 ? std::string("Removed") : std::string("ReplacedByAFile"); });

// This process plays the other client: the moment the agent's offer for the second file is on
// the clipboard, it puts its own text there, before the agent's keystroke.
TEST_F(Faults, AClipboardTakenBetweenAWriteAndItsKeystrokeSkipsThatFileOnly) {
    const auto urls = agent.addDownloads({"a.txt", "b.txt", "c.txt", "d.txt"});
    ASSERT_NO_FATAL_FAILURE(startAgentOverTarget());
    QClipboard* clipboard = QApplication::clipboard();
    bool taken = false;
    const auto connection = QObject::connect(clipboard, &QClipboard::dataChanged, [&] {
        const QMimeData* offer = clipboard->mimeData();
        if (taken || !offer || offer->data("text/uri-list").trimmed().toStdString() != urls[1]) return;
        clipboard->setText("a password copied before");
        taken = true;
    });
    ASSERT_NO_FATAL_FAILURE(openDial());

    xdotool({"key", "4"});
    ASSERT_TRUE(waitForPastes(*target, 3));
    processEventsFor(1500);
    QObject::disconnect(connection);

    EXPECT_TRUE(taken) << "the second file's offer was never seen";
    const auto pastes = target->pastes();
    for (const auto& paste : pastes) EXPECT_EQ(paste.urls.size(), 1u) << "a paste of something else";
    EXPECT_EQ(urlsOf(pastes), (std::vector<std::string>{urls[0], urls[2], urls[3]}));
    EXPECT_TRUE(target->otherKeys().isEmpty()) << target->otherKeys().join('\n').toStdString();
    EXPECT_NO_FATAL_FAILURE(expectStillServing(true));
}

// The window the dial opened over closes after the first file; another comes to the front.
TEST_F(Faults, ATargetClosedDuringTheRunEndsTheRunAndNoOtherWindowGetsTheRest) {
    const auto urls = agent.addDownloads({"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"});
    PasteTarget bystander;
    ASSERT_TRUE(bystander.started());
    ASSERT_NO_FATAL_FAILURE(startWithDialOpen());

    xdotool({"key", "5"});
    ASSERT_TRUE(waitForPastes(*target, 1));
    target->close();
    xdotool({"windowactivate", "--sync", bystander.windowId()});
    processEventsFor(3500);  // past the end the whole run would have had

    EXPECT_TRUE(bystander.pastes().empty()) << bystander.lines().join('\n').toStdString();
    EXPECT_TRUE(bystander.otherKeys().isEmpty()) << bystander.otherKeys().join('\n').toStdString();
    EXPECT_NO_FATAL_FAILURE(expectStillServing(true));
}

TEST_F(Faults, AFileDeletedDuringTheRunLeavesTheRestOfTheRunIntact) {
    const auto urls = agent.addDownloads({"a.txt", "b.txt", "c.txt", "d.txt"});
    ASSERT_NO_FATAL_FAILURE(startWithDialOpen());

    xdotool({"key", "4"});
    ASSERT_TRUE(waitForPastes(*target, 1));
    // Listed at the commit, gone before its turn on the clipboard.
    ASSERT_TRUE(QFile::remove(QDir(agent.downloads()).filePath("c.txt")));
    ASSERT_TRUE(waitForPastes(*target, 3));
    processEventsFor(1200);

    // What still exists arrives in order, the newest last; the vanished file may have been
    // offered by name (its reference was taken at the commit) but nothing else is disturbed.
    std::vector<std::string> existing;
    for (const auto& url : urlsOf(target->pastes()))
        if (url != urls[2]) existing.push_back(url);
    EXPECT_EQ(existing, (std::vector<std::string>{urls[0], urls[1], urls[3]}));
    RecordProperty("vanished_file_offered", std::to_string(urlsOf(target->pastes()).size() == 4));
    EXPECT_NO_FATAL_FAILURE(expectStillServing(true));
}

class EndingSignals : public Faults, public ::testing::WithParamInterface<int> {};

// Logout, a service manager or `kill`: the agent leaves as Quit does, never by the signal.
TEST_P(EndingSignals, EndTheAgentAsQuitDoesWithinASecond) {
    ASSERT_TRUE(agent.start(display));
    ASSERT_TRUE(agent.endBySignal(GetParam(), 1000)) << "still running a second after the signal";
    EXPECT_TRUE(agent.endedNormally()) << "ended by the signal or with an error";
}

INSTANTIATE_TEST_SUITE_P(Faults, EndingSignals, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param)); });

// The server keeps a key pressed by a client that died: the signal must not end the agent
// between the halves of a keystroke, and the run ends with the agent.
TEST_F(Faults, ASignalDuringAPasteRunEndsItWithNoKeyLeftDown) {
    agent.addDownloads({"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"});
    ASSERT_NO_FATAL_FAILURE(startWithDialOpen());

    xdotool({"key", "6"});
    ASSERT_TRUE(waitForPastes(*target, 1));
    processEventsFor(530);  // the next keystroke is due about 0.54 s after the first
    ASSERT_TRUE(agent.endBySignal(SIGTERM, 1000));
    EXPECT_TRUE(agent.endedNormally());
    for (KeySym key : {XK_Control_L, XK_v}) EXPECT_FALSE(display.isKeyDown(key)) << XKeysymToString(key);
    const std::size_t pasted = target->pastes().size();
    processEventsFor(1000);
    EXPECT_EQ(target->pastes().size(), pasted) << "the run went on after the agent ended";
    EXPECT_LT(pasted, 6u);
}

// Autostart and a start from the menu: the second agent leaves, the first goes on alone; and an
// agent killed outright leaves nothing behind that stops the next one.
TEST_F(Faults, OneAgentPerDisplay) {
    agent.addDownloads({"a.txt"});
    ASSERT_TRUE(agent.start(display));
    Agent second;
    second.start(display);
    ASSERT_TRUE(second.waitForEnd(3000)) << "a second agent runs on the display";
    EXPECT_TRUE(second.endedNormally());
    EXPECT_NO_FATAL_FAILURE(expectStillServing(true));

    ASSERT_TRUE(agent.endBySignal(SIGKILL, 3000));
    Agent next;
    ASSERT_TRUE(next.start(display));
    processEventsFor(1000);
    EXPECT_TRUE(next.isRunning()) << "the killed agent's claim outlived it";
}

TEST_F(Faults, AWholeRoadWritesNothingInsideTheSourceFolder) {
    agent.addDownloads({"a.txt", "b c.txt", "ดาวน์โหลด.txt", "partial.crdownload", ".dotfile"});
    const QDir downloads(agent.downloads());
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(downloads.filePath("photo.png")));
    ASSERT_TRUE(picture.save(downloads.filePath("photo.jpg")));
    ASSERT_TRUE(downloads.mkpath("folder/inner"));
    QFile hidden(downloads.filePath(".hidden"));
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    hidden.write("b c.txt\n");
    hidden.close();
    ASSERT_EQ(symlink("a.txt", QFile::encodeName(downloads.filePath("link")).constData()), 0);
    const auto before = fingerprint(agent.downloads());

    ASSERT_NO_FATAL_FAILURE(startWithDialOpen());
    // Hover every position (thumbnails of each), then take the three newest.
    for (int k = 1; k <= 4; ++k) {
        const QPoint at = dialPosition(k);
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.15"});
    }
    processEventsFor(500);
    const QPoint three = dialPosition(3);
    xdotool({"mousemove", QString::number(three.x()), QString::number(three.y()), "sleep", "0.1", "click", "1"});
    ASSERT_TRUE(waitForPastes(*target, 3));
    processEventsFor(800);
    agent.stop();

    EXPECT_EQ(fingerprint(agent.downloads()), before);
}

struct SettingsCase {
    const char* name;
    QByteArray content;  // empty: the settings path is a folder, which cannot be read as a file
};

void PrintTo(const SettingsCase& settings, std::ostream* out) { *out << settings.name; }

class SettingsFaults : public Faults, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsFaults, TheAgentStartsWithTheDefaultsAndNeverRewritesTheFile) {
    agent.addDownloads({"a.txt", "b.txt"});
    const QString path = agent.settingsFile();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    if (GetParam().content.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(path));
    } else {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().content);
    }
    const auto before = fingerprint(QFileInfo(path).path());

    // Downloads is read (every foreign folder value means Downloads) and a shake still opens it.
    ASSERT_NO_FATAL_FAILURE(startWithDialOpen());
    xdotool({"key", "1"});
    EXPECT_TRUE(waitForPastes(*target, 1));
    processEventsFor(500);
    agent.stop();

    EXPECT_EQ(fingerprint(QFileInfo(path).path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SettingsFaults,
    ::testing::Values(SettingsCase{"Garbage", QByteArray("\x00\xff[General\n=\n\x01\x02sourceFolder\n[[[", 27)},
                      SettingsCase{"ForeignValues",
                                   "# edited by hand\n[General]\nsourceFolder=7\nshakeMode=-3\ncolour=\"red\"\n"
                                   "[Other]\nkey=@Variant(\\0\\0\\0\\x7f)\n"},
                      SettingsCase{"NotNumbers", "[General]\nsourceFolder=desktop\nshakeMode=1e999\n"},
                      SettingsCase{"Unreadable", {}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tavi::test
