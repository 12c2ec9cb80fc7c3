// Downloads pasted into a shell in real terminals: Ctrl+V is no paste there (a shell inserts the
// next key literally), so each terminal gets its own shortcut, and a terminal types the text it
// pastes as if it were keys, so a newline in a file name would be Enter.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "paste/Paster.h"
#include "platform/Platform.h"
#include "support/ExternalCommand.h"

namespace tavi {
namespace {

struct Terminal {
    const char* program;
    const char* titleOption;
    QStringList options;
};

void PrintTo(const Terminal& terminal, std::ostream* out) { *out << terminal.program; }

// xterm as installed: Shift+Insert pastes the primary selection. lxterminal is a VTE terminal,
// started without looking for a running instance of itself.
const Terminal terminals[] = {
    {"xterm", "-title", {}},
    {"lxterminal", "-t", {"--no-remote"}},
};

class TerminalPasteTest : public ::testing::TestWithParam<Terminal> {
protected:
    void SetUp() override {
        test::desktopPlatform();
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override {
        terminal.kill();
        terminal.waitForFinished();
    }

    // The terminal running `shell` in `folder`, in front, with the shell reading its first line.
    bool startTerminal(const QString& shell) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("ENV");
        env.insert("PS1", "$ ");
        env.insert("HOME", folder.path());
        terminal.setProcessEnvironment(env);
        terminal.setWorkingDirectory(folder.path());
        const Terminal& kind = GetParam();
        terminal.start(kind.program, kind.options + QStringList{kind.titleOption, title, "-e", shell});
        if (!terminal.waitForStarted(5000)) return false;
        const auto found = test::runCommand("xdotool", {"search", "--sync", "--name", "^" + title + "$"}, 10000);
        const QString window = QString::fromLatin1(found.output).split('\n', Qt::SkipEmptyParts).value(0);
        if (window.isEmpty()) return false;
        if (test::runCommand("xdotool", {"windowactivate", "--sync", window}).exitCode != 0) return false;
        return runLine(": > ready", "ready");
    }

    // Types `line` and Enter, and waits until the shell has written `output` in the folder.
    bool runLine(const QString& line, const QString& output) {
        type(line);
        if (test::runCommand("xdotool", {"key", "Return"}).exitCode != 0) return false;
        return test::processEventsUntil([&] { return QFile::exists(QDir(folder.path()).filePath(output)); }, 5000);
    }

    void type(const QString& text) {
        ASSERT_EQ(test::runCommand("xdotool", {"type", "--delay", "20", text}).exitCode, 0);
    }

    void paste(const std::vector<std::filesystem::path>& files) {
        Paster::deliver(files, platform().workspace().frontmostApplication());
        test::processEventsFor(300 + 540 * static_cast<int>(files.size()));
    }

    // What the shell wrote into `name`, once it has.
    std::string received(const QString& name) {
        const QString file = QDir(folder.path()).filePath(name);
        test::processEventsUntil([&] { return QFile(file).size() > 0; }, 5000);
        test::processEventsFor(300);
        QFile out(file);
        return out.open(QIODevice::ReadOnly) ? out.readAll().toStdString() : "(nothing: the line never ran)";
    }

    std::filesystem::path download(const std::string& name) {
        const std::filesystem::path file = std::filesystem::path(folder.path().toStdString()) / name;
        std::ofstream(file) << "quarterly figures\n";
        return file;
    }

    const QString title = "tavi terminal paste";
    QTemporaryDir folder;
    QProcess terminal;
};

// Two files land on bash's command line one after the other, each pasted once, as text.
TEST_P(TerminalPasteTest, EachPathArrivesOnceAtTheBashPrompt) {
    const auto first = download("a b.txt");
    const auto second = download("รายงาน ฉบับที่ 2.pdf");
    ASSERT_TRUE(startTerminal("bash --norc --noprofile"));

    type("printf '%s\\n' '");
    paste({first, second});
    type("' > received");
    ASSERT_EQ(test::runCommand("xdotool", {"key", "Return"}).exitCode, 0);

    EXPECT_EQ(received("received"), first.string() + second.string() + "\n");
}

// cat records every byte the terminal sends, with no line editor in between: a stray key (a
// Ctrl+V, an escape sequence) would be there.
TEST_P(TerminalPasteTest, NothingButThePathsReachTheProgramInFront) {
    const auto first = download("report.pdf");
    const auto second = download("scan 1.png");
    ASSERT_TRUE(startTerminal("bash --norc --noprofile"));
    ASSERT_TRUE(runLine("cat > received", "received"));
    test::processEventsFor(300);  // cat is reading

    paste({first, second});
    ASSERT_EQ(test::runCommand("xdotool", {"key", "Return", "ctrl+d"}).exitCode, 0);

    EXPECT_EQ(received("received"), first.string() + second.string() + "\n");
}

TEST_P(TerminalPasteTest, ANameWithNewlinesArrivesEscapedOnOneLineAndRunsNothing) {
    const auto file = download("report\ntouch PWNED\n.txt");
    ASSERT_TRUE(std::filesystem::exists(file));
    ASSERT_TRUE(startTerminal("dash"));

    // The paste completes a command line, so the shell shows exactly what it received.
    type("echo ");
    paste({file});
    type(" > received");
    ASSERT_EQ(test::runCommand("xdotool", {"key", "Return"}).exitCode, 0);

    const std::filesystem::path dir = folder.path().toStdString();
    EXPECT_EQ(received("received"), (dir / "report%0Atouch PWNED%0A.txt").string() + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "PWNED")) << "the pasted name ran a command";
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalPasteTest, ::testing::ValuesIn(terminals),
                         [](const auto& instance) { return std::string(instance.param.program); });

}  // namespace
}  // namespace tavi
