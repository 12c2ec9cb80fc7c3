/*
 * Draws the menu's header view onto a recording canvas and compares the recorded texts, fills and
 * styles with the expected ones. The first tests fix the positions and how they follow the view's
 * width, and the parameterized one fixes which typeface the subtitle gets for a given set of
 * installed fonts.
 */
#include "app/MenuHeaderView.h"

#include <gtest/gtest.h>

#include "platform/sim/RecordingCanvas.h"

namespace tavi {
namespace {

const char* const subtitle = "เขย่าเมาส์เพื่อทาวีไฟล์ล่าสุด";

TEST(MenuHeaderView, DrawsTitleDotAndSubtitleAtTheirPlaces) {
    MenuHeaderView header;
    RecordingCanvas canvas;
    // The two label colours differ, so the style checks can tell which of them a text was drawn
    // with.
    canvas.label = {0.9, 0.9, 0.9, 1};
    canvas.secondaryLabel = {0.6, 0.6, 0.6, 1};
    header.draw(canvas);

    // Stops the test if a text is missing, before the pointers returned by findText are used.
    ASSERT_EQ(canvas.texts(), (std::vector<std::string>{"TAVI — 01", subtitle}));
    const auto* title = canvas.findText("TAVI — 01");
    EXPECT_EQ(title->origin, (Point{14, 26}));
    EXPECT_EQ(title->style, (TextStyle{Font::monospaced(13, FontWeight::Bold), canvas.label, 1.5}));

    const auto fills = canvas.all<RecordingCanvas::Fill>();
    ASSERT_EQ(fills.size(), 1u);
    // The dot keeps 14 points from the right edge: 250 - 14 - 10 = 226 at the default width.
    EXPECT_EQ(fills[0].path, Path::oval({226, 26, 10, 10}));
    EXPECT_EQ(fills[0].color, (Color{1.0, 0.33, 0.0, 1.0}));

    const auto* sub = canvas.findText(subtitle);
    EXPECT_EQ(sub->origin, (Point{14, 8}));
    // This canvas lists no installed fonts, so the subtitle falls back to the system font.
    EXPECT_EQ(sub->style, (TextStyle{Font::system(11, FontWeight::Regular), canvas.secondaryLabel, std::nullopt}));
    EXPECT_TRUE(canvas.all<RecordingCanvas::Gradient>().empty()) << "no background";
}

TEST(MenuHeaderView, DotFollowsTheRightEdgeTextsStayLeft) {
    MenuHeaderView header;
    header.setFrame({0, 0, 400, 50});
    RecordingCanvas canvas;
    header.draw(canvas);
    // 400 - 14 - 10 = 376, the same margin as at the default width.
    EXPECT_EQ(canvas.all<RecordingCanvas::Fill>().at(0).path, Path::oval({376, 26, 10, 10}));
    EXPECT_EQ(canvas.findText("TAVI — 01")->origin.x, 14);
    EXPECT_EQ(canvas.findText(subtitle)->origin.x, 14);
}

struct FontCase {
    std::set<std::string> installed;
    Font expected;
    // GoogleTest finds this by argument-dependent lookup and uses it to name the fonts of a
    // failing case.
    friend void PrintTo(const FontCase& c, std::ostream* out) {
        *out << (c.installed.empty() ? "none installed" : "installed:");
        for (const auto& name : c.installed) *out << ' ' << name;
    }
};

class MenuHeaderSubtitleFont : public ::testing::TestWithParam<FontCase> {};

TEST_P(MenuHeaderSubtitleFont, TakesTheFirstInstalledTypeface) {
    MenuHeaderView header;
    RecordingCanvas canvas;
    // Set before drawing, because the choice of typeface shows only in what draw records.
    canvas.installedFonts = GetParam().installed;
    header.draw(canvas);
    EXPECT_EQ(canvas.findText(subtitle)->style.font, GetParam().expected);
}

// The set is sorted, so the order of preference can come only from the view. NotoSansThai-Bold
// isn't among its choices: alone it gives the system font, just as an empty set does.
INSTANTIATE_TEST_SUITE_P(Fallbacks, MenuHeaderSubtitleFont,
                         ::testing::Values(FontCase{{"IBMPlexSansThai-Medium", "SukhumvitSet-Medium"},
                                                    Font::named("IBMPlexSansThai-Medium", 11)},
                                           FontCase{{"SukhumvitSet-Medium", "NotoSansThai-Bold"},
                                                    Font::named("SukhumvitSet-Medium", 11)},
                                           FontCase{{"NotoSansThai-Bold"}, Font::system(11, FontWeight::Regular)},
                                           FontCase{{}, Font::system(11, FontWeight::Regular)}));

}  // namespace
}  // namespace tavi
