/*
 * Pins down how one value in the [General] section of an INI text is replaced and read back. The
 * edit works on the whole text and returns a new one, in which comments, blanks, line endings,
 * other sections and bytes that are not UTF-8 must come through unchanged. The reader is then run
 * on the edited text, so both functions have to agree on which line holds the key.
 */
#include <gtest/gtest.h>

#include "platform/linux/formats/IniGeneralSection.h"

namespace tavi {
namespace {

struct EditCase {
    const char* what;
    std::string before;
    std::string after;  // with shakeMode set to 2
};

class IniGeneralSectionEditing : public ::testing::TestWithParam<EditCase> {};

TEST_P(IniGeneralSectionEditing, ChangesOnlyTheKeysValue) {
    const std::string after = withIniGeneralValue(GetParam().before, "shakeMode", "2");
    EXPECT_EQ(after, GetParam().after) << GetParam().what;
    // Catches an edit that lands on a line the reader does not use, such as the first of two
    // shakeMode lines.
    EXPECT_EQ(iniGeneralValue(after, "shakeMode"), "2") << GetParam().what;
}

// Only the value's own bytes are replaced: in "shakeMode =\t0  \r\n" the 0 becomes 2, and the tab,
// blanks and CRLF stay. A missing key goes after the last non-blank line of the first [General].
// With no such section, a blank line and a new header are appended, but an empty text gets no
// leading blank line.
INSTANTIATE_TEST_SUITE_P(
    Texts, IniGeneralSectionEditing,
    ::testing::Values(EditCase{"empty", "", "[General]\nshakeMode=2\n"},
                      EditCase{"as Qt writes it", "[General]\nshakeMode=0\nsourceFolder=1\n",
                               "[General]\nshakeMode=2\nsourceFolder=1\n"},
                      EditCase{"blanks and a CRLF kept", "[General]\r\n  shakeMode =\t0  \r\n",
                               "[General]\r\n  shakeMode =\t2  \r\n"},
                      EditCase{"the last of two lines, which Qt reads", "[General]\nshakeMode=0\nshakeMode=1\n",
                               "[General]\nshakeMode=0\nshakeMode=2\n"},
                      EditCase{"a key before any header is in [General]", "shakeMode=1\n[Other]\nx=1\n",
                               "shakeMode=2\n[Other]\nx=1\n"},
                      EditCase{"another section's key is not ours", "[Other]\nshakeMode=1\n",
                               "[Other]\nshakeMode=1\n\n[General]\nshakeMode=2\n"},
                      EditCase{"added at the end of [General], before a blank line and the next section",
                               "# mine\n[General]\nsourceFolder=7\n\n[Other]\nx=\xff\n",
                               "# mine\n[General]\nsourceFolder=7\nshakeMode=2\n\n[Other]\nx=\xff\n"},
                      EditCase{"added to the first of two [General] sections", "[General]\na=1\n[B]\n[General]\nb=2\n",
                               "[General]\na=1\nshakeMode=2\n[B]\n[General]\nb=2\n"},
                      EditCase{"a last line without a newline is ended first", "[General]\nsourceFolder=1",
                               "[General]\nsourceFolder=1\nshakeMode=2\n"},
                      EditCase{"a new section after text without a newline", "; just a comment",
                               "; just a comment\n\n[General]\nshakeMode=2\n"},
                      EditCase{"commented-out and longer keys are not it", "[General]\n;shakeMode=1\nshakeModes=1\n",
                               "[General]\n;shakeMode=1\nshakeModes=1\nshakeMode=2\n"},
                      EditCase{"a header with blanks", "  [General]  \nshakeMode=abc\n",
                               "  [General]  \nshakeMode=2\n"},
                      EditCase{"a value with no text", "[General]\nshakeMode=\n", "[General]\nshakeMode=2\n"}));

TEST(IniGeneralSectionReading, FindsTheTrimmedValueOrNothing) {
    EXPECT_EQ(iniGeneralValue("[General]\nshakeMode = 1 \n", "shakeMode"), "1");
    // A key with nothing after the equals sign gives an empty string, not nullopt, so a caller can
    // tell it from a missing key.
    EXPECT_EQ(iniGeneralValue("[General]\nshakeMode=\n", "shakeMode"), "");
    EXPECT_EQ(iniGeneralValue("[General]\nsourceFolder=1\n", "shakeMode"), std::nullopt);
    EXPECT_EQ(iniGeneralValue("[general]\nshakeMode=1\n", "shakeMode"), std::nullopt) << "section names are exact";
    EXPECT_EQ(iniGeneralValue("[General]\nshakeMode=1\n[Other]\nshakeMode=2\n", "shakeMode"), "1");
    // No line here forms a key or a header: one lacks an equals sign, one has an empty key, and
    // the brackets are not closed on their line. They are passed over without an error.
    EXPECT_EQ(iniGeneralValue("odd line\n=\n[\n]\n", "shakeMode"), std::nullopt);
}

}  // namespace
}  // namespace tavi
