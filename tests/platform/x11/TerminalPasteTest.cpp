// A download's name pasted into a shell: a terminal types the clipboard's text as if it were
// keys, so a newline in a file name would be Enter.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "paste/Paster.h"
#include "support/ExternalCommand.h"
#include "platform/Platform.h"

namespace tavi {
namespace {

class TerminalPasteTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::desktopPlatform();
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override {
        terminal.kill();
        terminal.waitForFinished();
    }

    // xterm running dash in `folder`, pasting the CLIPBOARD selection on Ctrl+V, in front.
    bool startTerminal() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("ENV");
        env.insert("PS1", "$ ");
        terminal.setProcessEnvironment(env);
        terminal.setWorkingDirectory(folder.path());
        terminal.start("xterm", {"-title", title, "-xrm", "XTerm*VT100.translations: #override Ctrl<Key>v: insert-selection(CLIPBOARD)",
                                 "-e", "dash"});
        if (!terminal.waitForStarted(5000)) return false;
        const auto found = test::runCommand("xdotool", {"search", "--sync", "--name", "^" + title + "$"}, 10000);
        const QString window = QString::fromLatin1(found.output).split('\n', Qt::SkipEmptyParts).value(0);
        if (window.isEmpty()) return false;
        if (test::runCommand("xdotool", {"windowactivate", "--sync", window}).exitCode != 0) return false;
        test::processEventsFor(700);  // dash is at its prompt
        return true;
    }

    void type(const QString& text) { ASSERT_EQ(test::runCommand("xdotool", {"type", "--delay", "20", text}).exitCode, 0); }

    const QString title = "tavi terminal paste";
    QTemporaryDir folder;
    QProcess terminal;
};

TEST_F(TerminalPasteTest, ANameWithNewlinesArrivesEscapedOnOneLineAndRunsNothing) {
    const std::filesystem::path dir = folder.path().toStdString();
    const std::filesystem::path file = dir / "report\ntouch PWNED\n.txt";
    std::ofstream(file) << "quarterly figures\n";
    ASSERT_TRUE(std::filesystem::exists(file));
    ASSERT_TRUE(startTerminal());

    // The paste completes a command line, so the shell shows exactly what it received.
    type("echo ");
    Paster::deliver({file}, platform().workspace().frontmostApplication());
    test::processEventsFor(1500);
    type(" > received");
    ASSERT_EQ(test::runCommand("xdotool", {"key", "Return"}).exitCode, 0);
    const QString received = QDir(folder.path()).filePath("received");
    test::processEventsUntil([&] { return QFile(received).size() > 0; }, 5000);
    test::processEventsFor(300);

    EXPECT_FALSE(std::filesystem::exists(dir / "PWNED")) << "the pasted name ran a command";
    QFile out(received);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << "the shell never ran the completed line";
    EXPECT_EQ(out.readAll().toStdString(), (dir / "report%0Atouch PWNED%0A.txt").string() + "\n");
}

}  // namespace
}  // namespace tavi
