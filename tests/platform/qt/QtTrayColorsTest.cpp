/*
 * Checks the colour choices behind a tray glyph: the contrast ratio of two colours, the black or
 * white picked for a background, and the background read from an icon image. The legibility sweep
 * feeds the picked colour back into the contrast ratio, so it means something only while the
 * ratio's fixed values hold.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "platform/qt/QtTrayColors.h"

namespace tavi {
namespace {

TEST(QtTrayColors, ContrastRatiosAreWcags) {
    // (1.0 + 0.05) / (0.0 + 0.05) = 21, whichever colour comes first.
    EXPECT_NEAR(QtTrayColors::contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(QtTrayColors::contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(QtTrayColors::contrastRatio(QColor(0x80, 0x80, 0x80), QColor(0x80, 0x80, 0x80)), 1.0, 1e-9);
    EXPECT_NEAR(QtTrayColors::contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

// Mid greys are the hardest case: the better of black and white still reaches 4.5:1.
TEST(QtTrayColors, TheGlyphIsWhiteOnDarkAndBlackOnLightAndAlwaysLegible) {
    EXPECT_EQ(QtTrayColors::glyphColorOn(QColor(0x1f, 0x1f, 0x1f)), QColor(Qt::white));
    EXPECT_EQ(QtTrayColors::glyphColorOn(QColor(0x35, 0x35, 0x35)), QColor(Qt::white));
    EXPECT_EQ(QtTrayColors::glyphColorOn(QColor(0xdf, 0xdf, 0xdf)), QColor(Qt::black));
    EXPECT_EQ(QtTrayColors::glyphColorOn(QColor(0x30, 0x60, 0xd0)), QColor(Qt::white));
    EXPECT_EQ(QtTrayColors::glyphColorOn(QColor(0xff, 0xd0, 0x40)), QColor(Qt::black));
    for (int level = 0; level < 256; ++level) {
        const QColor background(level, level, level);
        EXPECT_GE(QtTrayColors::contrastRatio(QtTrayColors::glyphColorOn(background), background), 4.5) << level;
    }
}

TEST(QtTrayColors, TheBackgroundIsReadAroundTheGlyphNotFromIt) {
    QImage icon(22, 30, QImage::Format_RGB32);
    icon.fill(QColor(0x20, 0x40, 0x60));
    // The ink covers columns 2 to 19 of 22, leaving two clear columns on each side. The temporary
    // painter ends with this statement, before the image is read.
    QPainter(&icon).fillRect(QRect(2, 9, 18, 13), Qt::black);  // where the title's ink sits
    const auto background = QtTrayColors::backgroundAroundGlyph(icon);
    ASSERT_TRUE(background);
    EXPECT_EQ(background->rgb(), QColor(0x20, 0x40, 0x60).rgb());
    EXPECT_FALSE(QtTrayColors::backgroundAroundGlyph(QImage()));
}

}  // namespace
}  // namespace tavi
