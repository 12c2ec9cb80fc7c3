#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "dial/DialView.h"
#include "platform/qt/QtViewRenderer.h"
#include "support/DesktopTest.h"

// The dial drawn by the desktop canvas: pixels that show each layer landed where it belongs.

namespace tavi {
namespace {

class DialPixels : public ::testing::Test {
protected:
    void SetUp() override {
        test::desktopPlatform();
        view->t = 1;
        view->clock = 0;
    }

    const QImage& render() { return renderer.render(*view); }

    // The pixel under a point of the view (origin bottom left, y up) in the last picture.
    QColor at(Point p) const {
        const QImage& picture = lastImage();
        return picture.pixelColor(static_cast<int>(2 * p.x), static_cast<int>(2 * (320 - p.y)));
    }
    const QImage& lastImage() const { return *image; }

    // Where disc k stands at t = 1 and clock 0: on the ring, bobbing by 2.4 sin 2a.
    static Point disc(int k) {
        const double a = (k - 1) * 36 * std::numbers::pi / 180;
        const double r = 112 + 2.4 * std::sin(2 * a);
        return {160 + r * std::sin(a), 160 + r * std::cos(a)};
    }

    void draw() { image = &render(); }

    std::shared_ptr<DialView> view = std::make_shared<DialView>(Rect{0, 0, 320, 320});
    QtViewRenderer renderer{2};
    const QImage* image = nullptr;
};

double luminance(const QColor& c) { return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF(); }

TEST_F(DialPixels, HoveredDiscIsAccentOrange) {
    view->available = 7;
    view->hovered = 4;
    draw();
    const Point p = disc(4);
    // Above and below the label "4", inside the disc of radius 22.
    for (const Point q : {Point{p.x, p.y + 15}, Point{p.x, p.y - 15}, Point{p.x - 15, p.y}}) {
        const QColor c = at(q);
        EXPECT_EQ(c.alpha(), 255);
        EXPECT_NEAR(c.red(), 255, 2);
        EXPECT_NEAR(c.green(), 84, 3);
        EXPECT_NEAR(c.blue(), 0, 3);
    }
    double darkest = 1;  // the black label sits on the disc's centre
    for (double dx = -4; dx <= 4; dx += 0.5)
        for (double dy = -4; dy <= 4; dy += 0.5) darkest = std::min(darkest, luminance(at({p.x + dx, p.y + dy})));
    EXPECT_LT(darkest, 0.1);
}

TEST_F(DialPixels, GreyedDiscsAreDarkerThanAvailableOnes) {
    view->available = 7;
    draw();
    auto shade = [&](int k) {
        const Point p = disc(k);
        return (luminance(at({p.x, p.y + 11})) + luminance(at({p.x, p.y - 11}))) / 2;
    };
    for (int available : {1, 2, 7}) {
        for (int greyed : {8, 9, 10})
            EXPECT_LT(shade(greyed) + 0.04, shade(available)) << available << " vs " << greyed;
    }
}

TEST_F(DialPixels, FaceCornersOutsideTheRoundedSquareAreTransparent) {
    draw();
    // The face is 290 points square around the centre, its corners rounded with radius 30.
    for (const Point corner :
         {Point{16, 16}, Point{16, 304}, Point{304, 16}, Point{304, 304}, Point{0.5, 0.5}, Point{319.5, 319.5}})
        EXPECT_EQ(at(corner).alpha(), 0) << corner.x << "," << corner.y;
    for (const Point inside : {Point{26, 160}, Point{160, 300}, Point{30, 30}, Point{290, 290}})
        EXPECT_GE(at(inside).alpha(), 240) << inside.x << "," << inside.y;
    // The gradient runs from the lighter colour at the top to the darker one at the bottom.
    EXPECT_GT(at({160, 300}).red(), at({160, 20}).red() + 8);
}

TEST_F(DialPixels, ThaiCaptionIsDrawnCentredInsideTheFace) {
    view->hovered = 1;  // the needle points straight up, away from the caption
    draw();
    // Caption pixels: much brighter than the face, in a band around the caption's centre line.
    int left = 320, right = 0, bottom = 320, top = 0, count = 0;
    for (double y = 160 - 40; y <= 160 - 14; y += 0.5) {
        for (double x = 60; x <= 260; x += 0.5) {
            const QColor c = at({x, y});
            if (c.alpha() < 200 || luminance(c) < 0.3) continue;
            ++count;
            left = std::min(left, static_cast<int>(x)), right = std::max(right, static_cast<int>(x));
            bottom = std::min(bottom, static_cast<int>(y)), top = std::max(top, static_cast<int>(y));
        }
    }
    ASSERT_GT(count, 50);
    EXPECT_NEAR((left + right) / 2.0, 160, 4);
    EXPECT_GT(right - left, 40);  // "ทาวี 1 ไฟล์" at 12 points
    EXPECT_LT(right - left, 110);
    EXPECT_LE(bottom, 134);
    EXPECT_GE(top, 134);
    // Everything the caption drew lies inside the face.
    EXPECT_GT(left, 15);
    EXPECT_LT(right, 305);
}

TEST_F(DialPixels, AFirstFrameIsInvisible) {
    view->t = 0;
    draw();
    const QImage& picture = lastImage();
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3) ASSERT_EQ(qAlpha(picture.pixel(x, y)), 0) << x << "," << y;
}

}  // namespace
}  // namespace tavi
