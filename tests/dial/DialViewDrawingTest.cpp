#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "dial/OvershootEase.h"
#include "platform/sim/SimImage.h"
#include "support/DialFixture.h"

namespace tavi {
namespace {

using Canvas = RecordingCanvas;
constexpr double radiansPerDegree = std::numbers::pi / 180;
constexpr double near = 1e-9;

void expectColor(const Color& actual, const Color& expected) {
    EXPECT_NEAR(actual.red, expected.red, near);
    EXPECT_NEAR(actual.green, expected.green, near);
    EXPECT_NEAR(actual.blue, expected.blue, near);
    EXPECT_NEAR(actual.alpha, expected.alpha, near);
}

void expectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, near);
    EXPECT_NEAR(actual.y, expected.y, near);
    EXPECT_NEAR(actual.width, expected.width, near);
    EXPECT_NEAR(actual.height, expected.height, near);
}

void expectPoint(const Point& actual, const Point& expected) {
    EXPECT_NEAR(actual.x, expected.x, near);
    EXPECT_NEAR(actual.y, expected.y, near);
}

double radiusOf(const Path& path) { return path.rect.width / 2; }
double segmentFactor(double t, int k) { return overshootEase(std::clamp(2 * (t - 0.035 * k), 0.0, 1.0)); }

template <class T> std::vector<T> withRadius(const std::vector<T>& ops, double radius) {
    std::vector<T> found;
    for (const T& op : ops) {
        if (op.path.kind == Path::Kind::Oval && std::abs(radiusOf(op.path) - radius) < near) found.push_back(op);
    }
    return found;
}

std::vector<Canvas::Stroke> withWidth(const std::vector<Canvas::Stroke>& strokes, double width) {
    std::vector<Canvas::Stroke> found;
    for (const auto& stroke : strokes) {
        if (stroke.lineWidth == width) found.push_back(stroke);
    }
    return found;
}

class DialViewDrawing : public DialFixture {
protected:
    const Canvas::Text& text(const Canvas& canvas, const std::string& run) {
        const Canvas::Text* found = canvas.findText(run);
        if (!found) ADD_FAILURE() << "no text \"" << run << '"';
        static const Canvas::Text none{};
        return found ? *found : none;
    }
    void giveThumbs(int n) {
        for (int i = 0; i < n; ++i) view->thumbs.push_back(SimImage::make("file" + std::to_string(i)));
    }
};

TEST_F(DialViewDrawing, FaceGrowsWithTheAppearFactor) {
    struct Case {
        double t;
        double side;
        double alpha;  // of the gradient colours
    };
    const double peakE = overshootEase(0.5);
    const Case cases[] = {{0, 179.8, 0}, {1, 290, 0.97}, {0.5, (peakE * 0.38 + 0.62) * 290, 1}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.t);
        view->t = test.t;
        const Canvas canvas = frame();
        ASSERT_GE(canvas.operations.size(), 5u);
        const double origin = 160 - test.side / 2;
        const Rect square{origin, origin, test.side, test.side};
        const auto& clip = std::get<Canvas::Clip>(canvas.operations[1]);
        const auto& gradient = std::get<Canvas::Gradient>(canvas.operations[2]);
        const auto& border = std::get<Canvas::Stroke>(canvas.operations[4]);
        EXPECT_TRUE(std::holds_alternative<Canvas::SaveState>(canvas.operations[0]));
        EXPECT_TRUE(std::holds_alternative<Canvas::RestoreState>(canvas.operations[3]));
        EXPECT_EQ(clip.path.kind, Path::Kind::RoundedRect);
        expectRect(clip.path.rect, square);
        EXPECT_EQ(clip.path.radiusX, 30);
        EXPECT_EQ(clip.path.radiusY, 30);
        expectRect(gradient.rect, square);
        expectColor(gradient.from, {0.13, 0.13, 0.14, test.alpha});
        expectColor(gradient.to, {0.07, 0.07, 0.08, test.alpha});
        EXPECT_EQ(gradient.angleDegrees, -90);
        EXPECT_EQ(border.path, clip.path);
        expectColor(border.color, DialView::stroke.withAlpha(0.55 * overshootEase(test.t)));
        EXPECT_EQ(border.lineWidth, 1);
        EXPECT_TRUE(canvas.statesBalanced());
    }
}

TEST_F(DialViewDrawing, FirstFrameIsSmallAndInvisible) {
    const Canvas canvas = frame();
    const auto discs = withRadius(canvas.all<Canvas::Fill>(), 16);
    ASSERT_EQ(discs.size(), 10u);
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        const double a = (k - 1) * 36 * radiansPerDegree;
        const double r = 47.04 + 2.4 * std::sin(2 * a);
        expectPoint(discs[k - 1].path.rect.mid(), at((k - 1) * 36, r));
        EXPECT_EQ(discs[k - 1].color.alpha, 0);
    }
    for (const auto& run : canvas.all<Canvas::Text>()) EXPECT_EQ(run.style.color.alpha, 0) << run.text;
    for (const auto& stroke : canvas.all<Canvas::Stroke>()) EXPECT_EQ(stroke.color.alpha, 0);
}

TEST_F(DialViewDrawing, RingAndTickScale) {
    view->t = 1;
    const auto strokes = frame().all<Canvas::Stroke>();
    const auto ring = withRadius(strokes, 112);
    ASSERT_EQ(ring.size(), 1u);
    expectColor(ring[0].color, DialView::off.withAlpha(0.3));
    EXPECT_EQ(ring[0].lineWidth, 1);

    std::vector<Canvas::Stroke> ticks;
    for (const auto& stroke : strokes) {
        if (stroke.path.kind == Path::Kind::Line) ticks.push_back(stroke);
    }
    ASSERT_EQ(ticks.size(), 30u);
    for (int j = 0; j < 30; ++j) {
        SCOPED_TRACE(j);
        const bool major = j % 3 == 0;
        expectPoint(ticks[j].path.from, at(12 * j, 120));
        expectPoint(ticks[j].path.to, at(12 * j, major ? 127 : 124));
        EXPECT_EQ(ticks[j].lineWidth, major ? 1.5 : 1);
        expectColor(ticks[j].color, major ? DialView::dim.withAlpha(0.5) : DialView::off.withAlpha(0.3));
    }
}

TEST_F(DialViewDrawing, DiscsFlyOutAndBob) {
    view->t = 1;
    view->clock = 0.7;
    const auto discs = withRadius(frame().all<Canvas::Fill>(), 16);
    ASSERT_EQ(discs.size(), 10u);
    for (int k = 1; k <= 10; ++k) {
        const double a = (k - 1) * 36 * radiansPerDegree;
        expectPoint(discs[k - 1].path.rect.mid(), at((k - 1) * 36, 112 + 2.4 * std::sin(2 * a + 2.2 * 0.7)));
    }
}

TEST_F(DialViewDrawing, UnavailableDiscsAreGreyed) {
    view->t = 0.5;
    view->available = 3;
    const Canvas canvas = frame();
    const auto discs = withRadius(canvas.all<Canvas::Fill>(), 16);
    ASSERT_EQ(discs.size(), 10u);
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        const double s = segmentFactor(0.5, k);
        const bool available = k <= 3;
        expectColor(discs[k - 1].color, DialView::off.withAlpha(available ? s : 0.4 * s));
        const auto& label = text(canvas, k == 10 ? "0" : std::to_string(k));
        expectColor(label.style.color, DialView::dim.withAlpha(available ? s : 0.35 * s));
        EXPECT_EQ(label.style.font, Font::monospaced(14, FontWeight::Medium));
        expectPoint(Canvas::centre(label), discs[k - 1].path.rect.mid());
    }
    const double e = overshootEase(0.5);
    const auto& number = text(canvas, "\u2014");
    EXPECT_EQ(number.style.font, Font::monospaced(38, FontWeight::Bold));
    expectColor(number.style.color, DialView::dim.withAlpha(e));
    expectPoint(Canvas::centre(number), {160, 166});
    const auto& caption = text(canvas, "TAVI");
    EXPECT_EQ(caption.style.font, Font::system(10, FontWeight::Bold));
    EXPECT_EQ(caption.style.kern, 4);
    expectColor(caption.style.color, DialView::dim.withAlpha(0.9 * e));
    expectPoint(Canvas::centre(caption), {160, 134});
}

TEST_F(DialViewDrawing, HoveredDiscPulsesWithAHalo) {
    view->t = 1;
    view->clock = 0.3;
    view->hovered = 10;
    const Canvas canvas = frame();
    const double radius = 22 * (1 + 0.04 * std::sin(6 * 0.3));
    const auto fills = canvas.all<Canvas::Fill>();
    const auto halo = withRadius(fills, radius + 9);
    const auto disc = withRadius(fills, radius);
    ASSERT_EQ(halo.size(), 1u);
    ASSERT_EQ(disc.size(), 1u);
    EXPECT_EQ(withRadius(fills, 16).size(), 9u);
    expectColor(halo[0].color, DialView::accent.withAlpha(0.22));
    expectColor(disc[0].color, DialView::accent);
    expectPoint(disc[0].path.rect.mid(), at(324, 112 + 2.4 * std::sin(2 * 324 * radiansPerDegree + 2.2 * 0.3)));
    expectPoint(halo[0].path.rect.mid(), disc[0].path.rect.mid());

    const auto& label = text(canvas, "0");
    EXPECT_EQ(label.style.font, Font::monospaced(17, FontWeight::Bold));
    expectColor(label.style.color, Color::black());
    expectPoint(Canvas::centre(label), disc[0].path.rect.mid());
    const auto& number = text(canvas, "10");
    expectColor(number.style.color, DialView::accent);
    expectPoint(Canvas::centre(number), {160, 166});
    const auto& caption = text(canvas, "ทาวี 10 ไฟล์");
    EXPECT_EQ(caption.style.kern, std::nullopt);
    expectColor(caption.style.color, DialView::dim.withAlpha(0.9));
    expectPoint(Canvas::centre(caption), {160, 134});
}

TEST_F(DialViewDrawing, HoverAboveAvailableShowsNoHover) {
    view->t = 1;
    view->available = 4;
    view->hovered = 5;
    const Canvas canvas = frame();
    EXPECT_EQ(withRadius(canvas.all<Canvas::Fill>(), 16).size(), 10u);
    EXPECT_TRUE(withWidth(canvas.all<Canvas::Stroke>(), 2).empty());
    EXPECT_NE(canvas.findText("\u2014"), nullptr);
    EXPECT_NE(canvas.findText("TAVI"), nullptr);
    EXPECT_NE(canvas.findText("designed by velumar"), nullptr);
    EXPECT_TRUE(std::isnan(view->needleAng));
}

// The recording canvas measures 0.6 of the size plus the kern per code point, 1.2 of the size high.
TEST_F(DialViewDrawing, TextIsDrawnFromTheBottomLeftOfItsMeasuredBox) {
    view->t = 1;
    Canvas plain = frame();
    expectPoint(text(plain, "TAVI").origin, {160 - 4 * (6 + 4) / 2.0, 134 - 12 / 2.0});
    view->hovered = 10;
    Canvas hovered = frame();
    expectPoint(text(hovered, "ทาวี 10 ไฟล์").origin, {160 - 12 * 7.2 / 2, 134 - 14.4 / 2});
}

TEST_F(DialViewDrawing, ThaiCaptionFallsBackThroughTheTypefaces) {
    struct Case {
        std::set<std::string> installed;
        Font font;
    };
    const Case cases[] = {
        {{}, Font::system(12, FontWeight::Semibold)},
        {{"NotoSansThai-Bold"}, Font::named("NotoSansThai-Bold", 12)},
        {{"SukhumvitSet-Bold", "NotoSansThai-Bold"}, Font::named("SukhumvitSet-Bold", 12)},
        {{"IBMPlexSansThai-SemiBold", "SukhumvitSet-Bold", "NotoSansThai-Bold"},
         Font::named("IBMPlexSansThai-SemiBold", 12)},
    };
    view->t = 1;
    view->hovered = 3;
    for (const Case& test : cases) {
        Canvas canvas;
        canvas.installedFonts = test.installed;
        view->draw(canvas);
        EXPECT_EQ(text(canvas, "ทาวี 3 ไฟล์").style.font, test.font);
    }
}

TEST_F(DialViewDrawing, TabsShowTheActiveSource) {
    view->t = 1;
    for (const std::int64_t tab : {0, 1}) {
        SCOPED_TRACE(tab);
        view->sourceTab = tab;
        const Canvas canvas = frame();
        const Rect rects[] = {{113, 204, 44, 19}, {163, 204, 44, 19}};
        const Path active = Path::roundedRect(rects[tab], 5, 5);
        const Path inactive = Path::roundedRect(rects[1 - tab], 5, 5);
        const auto fills = canvas.all<Canvas::Fill>();
        const auto strokes = canvas.all<Canvas::Stroke>();
        EXPECT_EQ(
            std::ranges::count_if(fills, [&](auto& f) { return f.path == active && f.color == DialView::accent; }), 1);
        EXPECT_EQ(std::ranges::count_if(strokes,
                                        [&](auto& s) {
                                            return s.path == inactive && s.color == DialView::off.withAlpha(0.55) &&
                                                   s.lineWidth == 1;
                                        }),
                  1);
        const char* labels[] = {"DL", "DESK"};
        for (int i = 0; i < 2; ++i) {
            const auto& label = text(canvas, labels[i]);
            EXPECT_EQ(label.style.font, Font::monospaced(9.5, FontWeight::Bold));
            EXPECT_EQ(label.style.kern, 0.5);
            EXPECT_EQ(label.style.color, i == tab ? Color::black() : DialView::dim);
            expectPoint(Canvas::centre(label), rects[i].mid());
        }
    }
}

TEST_F(DialViewDrawing, StripOfSixWithOverflow) {
    view->t = 1;
    view->hovered = 8;
    giveThumbs(10);
    const Canvas canvas = frame();
    const auto images = canvas.all<Canvas::ImageDraw>();
    ASSERT_EQ(images.size(), 6u);
    const double width = 174;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Rect square{160 - width / 2 + 26 * i, 95, 22, 22};
        EXPECT_EQ(SimImage::tagOf(images[i].image), "file" + std::to_string(5 - i));
        expectRect(images[i].rect, square);
        EXPECT_EQ(images[i].fraction, 1);
    }
    const auto& overflow = text(canvas, "+2");
    expectPoint(Canvas::centre(overflow), {160 - width / 2 + 26 * 6 + 11, 106});
    EXPECT_EQ(overflow.style.font, Font::monospaced(11, FontWeight::Bold));
    EXPECT_EQ(overflow.style.color, DialView::dim);
    EXPECT_EQ(canvas.findText("designed by velumar"), nullptr);
    EXPECT_TRUE(canvas.statesBalanced());
}

// Each image is clipped to its rounded frame, which is stroked after the clip is lifted.
TEST_F(DialViewDrawing, ThumbnailsAreClippedToRoundedFrames) {
    view->t = 1;
    view->hovered = 1;
    giveThumbs(1);
    const Canvas canvas = frame();
    const auto image =
        std::ranges::find_if(canvas.operations, [](auto& op) { return std::holds_alternative<Canvas::ImageDraw>(op); });
    ASSERT_NE(image, canvas.operations.end());
    const Rect square{149, 95, 22, 22};
    const Path rounded = Path::roundedRect(square, 4, 4);
    EXPECT_TRUE(std::holds_alternative<Canvas::SaveState>(image[-2]));
    EXPECT_EQ(std::get<Canvas::Clip>(image[-1]).path, rounded);
    EXPECT_TRUE(std::holds_alternative<Canvas::RestoreState>(image[1]));
    const auto& frameStroke = std::get<Canvas::Stroke>(image[2]);
    EXPECT_EQ(frameStroke.path, rounded);
    expectColor(frameStroke.color, DialView::off.withAlpha(0.6));
    EXPECT_EQ(frameStroke.lineWidth, 1);
}

TEST_F(DialViewDrawing, StripWithFewerThumbnailsHasNoOverflow) {
    view->t = 0.5;
    view->hovered = 8;
    giveThumbs(3);
    const Canvas canvas = frame();
    const auto images = canvas.all<Canvas::ImageDraw>();
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(SimImage::tagOf(images[0].image), "file2");
    EXPECT_NEAR(images[0].rect.x, 160 - 74.0 / 2, near);
    EXPECT_EQ(images[0].fraction, overshootEase(0.5));
    for (const auto& run : canvas.texts()) EXPECT_NE(run.front(), '+');
}

TEST_F(DialViewDrawing, CreditLineWithoutThumbnails) {
    view->t = 1;
    view->hovered = 2;
    const Canvas canvas = frame();
    EXPECT_TRUE(canvas.all<Canvas::ImageDraw>().empty());
    const auto& credit = text(canvas, "designed by velumar");
    EXPECT_EQ(credit.style.font, Font::system(7.5, FontWeight::Medium));
    EXPECT_EQ(credit.style.kern, 1);
    expectColor(credit.style.color, DialView::off.withAlpha(0.7));
    expectPoint(Canvas::centre(credit), {160, 104});
}

TEST_F(DialViewDrawing, NeedleJumpsFirstThenTurnsTheShortWay) {
    view->t = 1;
    view->hovered = 4;
    auto needles = withWidth(frame().all<Canvas::Stroke>(), 2);
    ASSERT_EQ(needles.size(), 1u);
    EXPECT_NEAR(view->needleAng, 108 * radiansPerDegree, near);
    expectPoint(needles[0].path.from, at(108, 34));
    expectPoint(needles[0].path.to, at(108, 90));
    expectColor(needles[0].color, DialView::accent.withAlpha(0.85));

    struct Case {
        std::int64_t from;
        std::int64_t to;
        double firstStepDegrees;
    };
    const Case cases[] = {{1, 10, -12.6}, {10, 1, 12.6}, {2, 6, 50.4}, {2, 8, -50.4}};
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.from << " -> " << test.to);
        view->needleAng = std::nan("");
        view->hovered = test.from;
        frame();
        const double start = view->needleAng;
        view->hovered = test.to;
        frame();
        EXPECT_NEAR(view->needleAng - start, test.firstStepDegrees * radiansPerDegree, near);
        for (int i = 0; i < 60; ++i) frame();
        EXPECT_NEAR(std::remainder(view->needleAng - (test.to - 1) * 36 * radiansPerDegree, 2 * std::numbers::pi), 0,
                    1e-9);
    }

    const double held = view->needleAng;
    view->hovered = 0;
    EXPECT_TRUE(withWidth(frame().all<Canvas::Stroke>(), 2).empty());
    EXPECT_EQ(view->needleAng, held);
}

TEST_F(DialViewDrawing, RippleRingsGrowAndFade) {
    struct Case {
        double ripple;
        double radii[2];
        double alphas[2];
    };
    const Case cases[] = {
        {0.2, {70.4, 34}, {0.68, 0.85}},
        {0.5, {125, 74.04}, {0.425, 0.663}},
        {1, {216, 165.04}, {0, 0.85 * 0.28}},
    };
    for (const double t : {0.0, 1.0}) {
        view->t = t;
        for (const Case& test : cases) {
            SCOPED_TRACE(testing::Message() << "ripple " << test.ripple << " at t " << t);
            view->ripple = test.ripple;
            const Canvas canvas = frame();
            const auto rings = withWidth(canvas.all<Canvas::Stroke>(), 3);
            ASSERT_EQ(rings.size(), 2u);
            for (int i = 0; i < 2; ++i) {
                EXPECT_NEAR(radiusOf(rings[i].path), test.radii[i], near);
                expectPoint(rings[i].path.rect.mid(), c);
                expectColor(rings[i].color, DialView::accent.withAlpha(test.alphas[i]));
            }
            EXPECT_TRUE(std::holds_alternative<Canvas::Stroke>(canvas.operations.back()));
            EXPECT_EQ(std::get<Canvas::Stroke>(canvas.operations.back()).lineWidth, 3);
        }
    }
    view->ripple = -1;
    EXPECT_TRUE(withWidth(frame().all<Canvas::Stroke>(), 3).empty());
}

}  // namespace
}  // namespace tavi
