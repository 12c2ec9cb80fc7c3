/*
 * Checks two parsers on plain strings, without reading files: userDirectory, which finds one key's
 * folder in the text of a user-dirs file, and parseHiddenList, which turns lines into a set of
 * names. The download folder cases sit in a table that feeds one parameterised test, and a few
 * plain tests cover the rest.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "platform/linux/HiddenList.h"
#include "platform/linux/UserDirs.h"
#include "support/CaseNames.h"

namespace tavi {
namespace {

// One row of the table. GoogleTest finds PrintTo through the argument's type and so prints the
// short name instead of dumping the bytes of the struct.
struct UserDirsCase {
    const char* what;
    std::string text;
    // No value means that the text holds no usable line for the key.
    std::optional<std::filesystem::path> download;
    friend void PrintTo(const UserDirsCase& c, std::ostream* out) { *out << c.what; }
};

class UserDirsParsing : public ::testing::TestWithParam<UserDirsCase> {};

TEST_P(UserDirsParsing, FindsTheDownloadFolder) {
    EXPECT_EQ(userDirectory(GetParam().text, "XDG_DOWNLOAD_DIR", "/home/me"), GetParam().download) << GetParam().what;
}

// The wanted line stands between comments and other keys, so a parser that took the first or the
// last assignment would fail.
const std::string written =
    "# This file is written by xdg-user-dirs-update\n"
    "# If you want to change or add directories, just edit the line you're\n"
    "# interested in. All local changes will be retained on the next run.\n"
    "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
    "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
    "XDG_TEMPLATES_DIR=\"$HOME/Templates\"\n";

// Only a leading $HOME is replaced, and only when a slash or the closing quote follows: "$HOME/dl"
// gives "/home/me/dl", while "$HOMEDIR/x" gives nothing. An escaped \$HOME stays as text. A later
// valid line replaces an earlier one, but a later relative path leaves "/one" in force.
INSTANTIATE_TEST_SUITE_P(
    Lines, UserDirsParsing,
    ::testing::Values(
        UserDirsCase{"as xdg-user-dirs-update writes it", written, "/home/me/Downloads"},
        UserDirsCase{"absolute", "XDG_DOWNLOAD_DIR=\"/data/ดาวน์โหลด\"\n", "/data/ดาวน์โหลด"},
        UserDirsCase{"home itself", "XDG_DOWNLOAD_DIR=\"$HOME\"", "/home/me"},
        UserDirsCase{"home with a slash", "XDG_DOWNLOAD_DIR=\"$HOME/\"", "/home/me"},
        UserDirsCase{"trailing slashes", "XDG_DOWNLOAD_DIR=\"/data/dl//\"", "/data/dl"},
        UserDirsCase{"blanks around", "  XDG_DOWNLOAD_DIR =\t\"$HOME/dl\"  \n", "/home/me/dl"},
        UserDirsCase{"escapes", R"(XDG_DOWNLOAD_DIR="$HOME/a \"q\" \\ \$HOME \`x\`")", R"(/home/me/a "q" \ $HOME `x`)"},
        UserDirsCase{"bytes that are not UTF-8", "XDG_DOWNLOAD_DIR=\"$HOME/caf\xe9\"", "/home/me/caf\xe9"},
        UserDirsCase{"last line wins", "XDG_DOWNLOAD_DIR=\"/one\"\nXDG_DOWNLOAD_DIR=\"/two\"\n", "/two"},
        UserDirsCase{"invalid later line keeps the earlier", "XDG_DOWNLOAD_DIR=\"/one\"\nXDG_DOWNLOAD_DIR=\"rel\"\n",
                     "/one"},
        UserDirsCase{"CRLF line end is outside the quotes", "XDG_DOWNLOAD_DIR=\"/dl\"\r\n", "/dl"},
        UserDirsCase{"relative", "XDG_DOWNLOAD_DIR=\"Downloads\"", std::nullopt},
        UserDirsCase{"another variable after $HOME", "XDG_DOWNLOAD_DIR=\"$HOMEDIR/x\"", std::nullopt},
        UserDirsCase{"unquoted", "XDG_DOWNLOAD_DIR=$HOME/Downloads", std::nullopt},
        UserDirsCase{"unterminated", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\n", std::nullopt},
        UserDirsCase{"commented out", "#XDG_DOWNLOAD_DIR=\"/dl\"", std::nullopt},
        UserDirsCase{"longer key", "XDG_DOWNLOAD_DIRS=\"/dl\"", std::nullopt},
        UserDirsCase{"other keys only", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", std::nullopt},
        UserDirsCase{"empty", "", std::nullopt}),
    test::NamedAfterWhat());

// The plain tests can share the fixture's name because the table's cases are registered with the
// prefix "Lines/".
TEST(UserDirsParsing, ReadsEachKeyOnItsOwn) {
    EXPECT_EQ(userDirectory(written, "XDG_DESKTOP_DIR", "/home/me"), "/home/me/Desktop");
    EXPECT_EQ(userDirectory(written, "XDG_TEMPLATES_DIR", "/home/me"), "/home/me/Templates");
}

TEST(HiddenListParsing, OneNamePerLineExactlyAsWritten) {
    // Empty lines yield no name, blanks around a name belong to it, and the last name counts
    // without a line end.
    const auto names = parseHiddenList("a.txt\n\n spaced \nthai ไฟล์\nlast-without-newline");
    EXPECT_EQ(names, (std::unordered_set<std::string>{"a.txt", " spaced ", "thai ไฟล์", "last-without-newline"}));
    EXPECT_TRUE(parseHiddenList("").empty());
    EXPECT_TRUE(parseHiddenList("\n\n").empty());
}

}  // namespace
}  // namespace tavi
