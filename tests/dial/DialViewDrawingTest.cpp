/*
 * Draws single frames of the dial onto a canvas that records every operation, then checks the
 * recorded shapes, colours, texts and their order. A test sets the view's inputs (`t` for the
 * opening, `clock` for the idle motion, `hovered`, `available`, `thumbs`, `ripple`), calls
 * `frame()` and picks out the operations of interest by radius, line width or text. Recorded
 * shapes carry no names, so these sizes are what tells a disc from a halo or the needle from a
 * ripple. Drawing also changes the view: with a hover, a frame moves the needle on, so the number
 * of frames drawn matters there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/sim/SimImage.h"
#include "support/DialFixture.h"

namespace tavi {
namespace {

using Canvas = RecordingCanvas;
constexpr double radiansPerDegree = std::numbers::pi / 180;
// Tolerance for computed values. Expected decimals that do not end sooner are written to more than
// nine places, so a rounded expectation stays within it.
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

// The angle (degrees clockwise from straight up) and distance from the dial's centre (160, 160)
// of a drawn point.
void expectPolar(const Point& actual, double degrees, double distance) {
    const double dx = actual.x - 160;
    const double dy = actual.y - 160;
    EXPECT_NEAR(std::hypot(dx, dy), distance, near);
    // A point at the centre has no angle, so there the distance alone is checked.
    if (distance > 0) {
        // With x first, `atan2` counts from straight up and clockwise, as y grows upwards: dx 1,
        // dy 0 gives 90. `remainder` folds whole turns away, so a measured -36 matches an expected
        // 324.
        EXPECT_NEAR(std::remainder(std::atan2(dx, dy) / radiansPerDegree - degrees, 360), 0, 1e-9);
    }
}

// Position k stands at positionDegrees[k - 1].
constexpr double positionDegrees[] = {0, 36, 72, 108, 144, 180, 216, 252, 288, 324};

// Half the width of the bounding rectangle, which is a radius for circles only: a disc in a
// 32-point square gives 16.
double radiusOf(const Path& path) { return path.rect.width / 2; }

// Picks circles of one size out of fills or strokes and keeps their drawing order, which
// `expectDiscs` relies on to pair them with positions. Rounded rectangles and lines are left out
// by kind, since their width could match by chance.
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
        // An exact comparison will do, as the widths asked for, 2 for the needle and 3 for the
        // ripple, are whole numbers that a double holds exactly.
        if (stroke.lineWidth == width) found.push_back(stroke);
    }
    return found;
}

class DialViewDrawing : public DialFixture {
protected:
    // A missing text is recorded as a failure without ending the test, and an empty one is
    // returned so that the caller's remaining checks still run. The result refers to what
    // `findText` points at, so callers keep the canvas in a local variable while they use it.
    const Canvas::Text& text(const Canvas& canvas, const std::string& run) {
        const Canvas::Text* found = canvas.findText(run);
        if (!found) ADD_FAILURE() << "no text \"" << run << '"';
        static const Canvas::Text none{};
        return found ? *found : none;
    }
    // Appends images tagged file0, file1 and so on, so a test can tell from the tag which
    // thumbnail was drawn where.
    void giveThumbs(int n) {
        for (int i = 0; i < n; ++i) view->thumbs.push_back(SimImage::make("file" + std::to_string(i)));
    }
};

// The expected numbers below were worked out once from the intended look (side, distance and alpha
// at the chosen instants), so a change to an easing or a wave shows up here as a failure.

// The face grows from 179.8 to 290 with an overshoot past 300 on the way, fading in as it grows.
TEST_F(DialViewDrawing, FaceGrowsWithTheAppearFactor) {
    // The numbers of a row share one appear factor: 0, 0.865266625, 1.130237 and 1 at the four
    // instants. The side is 290 × (0.62 + 0.38 × factor), the gradient's alpha 0.97 × factor and
    // the border's 0.55 × factor. At 0.25 that makes 290 × 0.9488013175 = 275.152382075 for the
    // side; at 0.5 the gradient would reach 1.096 and is capped, while the border's 0.62163035 is
    // not.
    struct Case {
        double t;
        double side;
        double gradientAlpha;
        double borderAlpha;
    };
    const Case cases[] = {
        {0, 179.8, 0, 0},
        {0.25, 275.152382075, 0.83930862625, 0.47589664375},
        {0.5, 304.3521174, 1, 0.62163035},  // the overshoot; the gradient's alpha is capped at 1
        {1, 290, 0.97, 0.55},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.t);
        view->t = test.t;
        const Canvas canvas = frame();
        // Operations 0 to 4 are read by index below, so a shorter recording has to stop the test
        // here.
        ASSERT_GE(canvas.operations.size(), 5u);
        // The square stays centred on (160, 160) while it grows: at full size it starts at 160 -
        // 145 = 15.
        const double origin = 160 - test.side / 2;
        const Rect square{origin, origin, test.side, test.side};
        // The order is part of the check: save, clip, gradient, restore, border. The border comes
        // after the restore because a stroke straddles its path, and the clip would cut away its
        // outer half.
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
        expectColor(gradient.from, {0.13, 0.13, 0.14, test.gradientAlpha});
        expectColor(gradient.to, {0.07, 0.07, 0.08, test.gradientAlpha});
        EXPECT_EQ(gradient.angleDegrees, -90);
        EXPECT_EQ(border.path, clip.path);
        expectColor(border.color, {0.3, 0.3, 0.3, test.borderAlpha});
        EXPECT_EQ(border.lineWidth, 1);
        EXPECT_TRUE(canvas.statesBalanced());
    }
}

// Where each of the ten discs stands, as drawn, and its alpha.
struct DiscSeen {
    int k;
    double distance;  // from the centre
    double alpha;
};

// Pairs the discs with the expectations by drawing order; `k` only chooses the angle and labels a
// failure. The size check comes first because the loop indexes `discs` by the expected count.
void expectDiscs(const std::vector<Canvas::Fill>& discs, const std::vector<DiscSeen>& expected) {
    ASSERT_EQ(discs.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "disc " << expected[i].k);
        expectPolar(discs[i].path.rect.mid(), positionDegrees[expected[i].k - 1], expected[i].distance);
        EXPECT_NEAR(discs[i].color.alpha, expected[i].alpha, near);
    }
}

// At clock 0 the bob lifts each disc by 0, +2.28, +1.41, -1.41, -2.28 points, twice round the dial.
TEST_F(DialViewDrawing, FirstFrameIsSmallAndInvisible) {
    const Canvas canvas = frame();
    const auto discs = withRadius(canvas.all<Canvas::Fill>(), 16);
    // The starting distance is 0.42 of the ring's radius, 112 × 0.42 = 47.04, plus the bob. The
    // bob at position k is 2.4 × sin(72° × (k - 1)), so position 2 stands at 47.04 + 2.2825 and
    // position 6, a whole wave on, is level with position 1.
    expectDiscs(discs, {{1, 47.04, 0},
                        {2, 49.3225356391084, 0},
                        {3, 48.4506846055019, 0},
                        {4, 45.6293153944981, 0},
                        {5, 44.7574643608916, 0},
                        {6, 47.04, 0},
                        {7, 49.3225356391084, 0},
                        {8, 48.4506846055019, 0},
                        {9, 45.6293153944981, 0},
                        {10, 44.7574643608916, 0}});
    // A failed assertion inside `expectDiscs` leaves that helper but not this test, so the count
    // is asserted again before discs 0 and 5 are indexed.
    ASSERT_EQ(discs.size(), 10u);
    expectPoint(discs[0].path.rect.mid(), {160, 207.04});  // straight up, y growing upwards
    expectPoint(discs[5].path.rect.mid(), {160, 112.96});
    // Everything is already drawn in the first frame, with alpha 0, so the texts and strokes are
    // present and have to be invisible one by one.
    for (const auto& run : canvas.all<Canvas::Text>()) EXPECT_EQ(run.style.color.alpha, 0) << run.text;
    for (const auto& stroke : canvas.all<Canvas::Stroke>()) EXPECT_EQ(stroke.color.alpha, 0);
}

// Thirty ticks stand 12° apart, so every third one falls on a position, 36° from the next. They
// all start 120 points from the centre, outside the ring of 112, and reach 127 when long and 124
// when short.
TEST_F(DialViewDrawing, RingAndTickScale) {
    // Drawing order, from straight up clockwise: a long tick at every position's angle, two short
    // ones between.
    struct Tick {
        double degrees;
        double outer;
    };
    const Tick expectedTicks[] = {
        {0, 127},   {12, 124},  {24, 124},  {36, 127},  {48, 124},  {60, 124},  {72, 127},  {84, 124},
        {96, 124},  {108, 127}, {120, 124}, {132, 124}, {144, 127}, {156, 124}, {168, 124}, {180, 127},
        {192, 124}, {204, 124}, {216, 127}, {228, 124}, {240, 124}, {252, 127}, {264, 124}, {276, 124},
        {288, 127}, {300, 124}, {312, 124}, {324, 127}, {336, 124}, {348, 124},
    };
    struct Case {
        double t;
        double ringAlpha;
        double majorAlpha;
        double minorAlpha;
    };
    // The resting alphas 0.3, 0.5 and 0.3 are scaled by the appear factor: at 0.25 the long ticks
    // have 0.5 × 0.865266625 = 0.4326333125.
    const Case cases[] = {{1, 0.3, 0.5, 0.3}, {0.25, 0.2595799875, 0.4326333125, 0.2595799875}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.t);
        view->t = test.t;
        const auto strokes = frame().all<Canvas::Stroke>();
        const auto ring = withRadius(strokes, 112);
        ASSERT_EQ(ring.size(), 1u);
        expectPoint(ring[0].path.rect.mid(), c);
        expectColor(ring[0].color, {0.22, 0.22, 0.22, test.ringAlpha});
        EXPECT_EQ(ring[0].lineWidth, 1);

        std::vector<Canvas::Stroke> ticks;
        for (const auto& stroke : strokes) {
            // Nothing is hovered in this test, so no needle is drawn and the line strokes are the
            // ticks alone.
            if (stroke.path.kind == Path::Kind::Line) ticks.push_back(stroke);
        }
        ASSERT_EQ(ticks.size(), std::size(expectedTicks));
        // Absolute coordinates fix what the polar checks take for granted: the first tick points
        // towards larger y, from 160 + 120 to 160 + 127.
        expectPoint(ticks[0].path.from, {160, 280});
        expectPoint(ticks[0].path.to, {160, 287});
        for (std::size_t j = 0; j < ticks.size(); ++j) {
            SCOPED_TRACE(expectedTicks[j].degrees);
            // The outer end doubles as the mark of a long tick, so the table needs no column for
            // it.
            const bool major = expectedTicks[j].outer == 127;
            expectPolar(ticks[j].path.from, expectedTicks[j].degrees, 120);
            expectPolar(ticks[j].path.to, expectedTicks[j].degrees, expectedTicks[j].outer);
            EXPECT_EQ(ticks[j].lineWidth, major ? 1.5 : 1);
            expectColor(ticks[j].color,
                        major ? Color{0.55, 0.55, 0.55, test.majorAlpha} : Color{0.22, 0.22, 0.22, test.minorAlpha});
        }
    }
}

// Opening, the discs leave 47 points out one after another, position 1 first, overshoot the ring
// and fade in; position 1, which the bob leaves alone at clock 0, shows the overshoot plainly.
// Dismissing runs the same instants backwards, so position 10 is the first one home.
TEST_F(DialViewDrawing, DiscsFlyOutOneAfterAnother) {
    view->t = 0.25;
    // Each disc has a factor of its own, and its distance is 112 × (0.42 + 0.58 × factor) plus the
    // bob; the alpha is the same factor, capped at 1. Position 3 has 0.940591734344, which gives
    // 108.1408 + 1.4107 = 109.5515. Positions 8 to 10 have not set out yet and stand exactly where
    // the first frame has them.
    expectDiscs(withRadius(frame().all<Canvas::Fill>(), 16), {{1, 118.500817724101, 1},
                                                              {2, 116.812455883885, 1},
                                                              {3, 109.551523668488, 0.940591734344},
                                                              {4, 97.5162255541857, 0.798751695808},
                                                              {5, 84.1989338767316, 0.607165479},
                                                              {6, 70.3978531124019, 0.359572861952},
                                                              {7, 52.5519325694405, 0.049713622696},
                                                              {8, 48.4506846055019, 0},
                                                              {9, 45.6293153944981, 0},
                                                              {10, 44.7574643608916, 0}});
    view->t = 0.5;
    // Halfway, position 1 is almost back on the ring after its overshoot and position 7 is far
    // beyond it, at 122.88. Position 10, the last to leave, is the one disc still short of full
    // alpha.
    expectDiscs(withRadius(frame().all<Canvas::Fill>(), 16), {{1, 112.582166327877, 1},
                                                              {2, 116.340091604589, 1},
                                                              {3, 117.430189499272, 1},
                                                              {4, 116.650664488202, 1},
                                                              {5, 117.493888907132, 1},
                                                              {6, 120.758067232338, 1},
                                                              {7, 122.882148772065, 1},
                                                              {8, 120.305082834555, 1},
                                                              {9, 113.825073896087, 1},
                                                              {10, 106.934494292412, 0.957158712}});
}

// At rest the discs sit on the ring, each lifted by a wave of ±2.4 points that runs round the dial.
TEST_F(DialViewDrawing, DiscsBobAtRest) {
    view->t = 1;
    view->clock = 0;
    // With the factor at 1 the distance is 112 plus the bob alone, the same lifts as in the first
    // frame: position 2 stands at 112 + 2.2825.
    expectDiscs(withRadius(frame().all<Canvas::Fill>(), 16), {{1, 112, 1},
                                                              {2, 114.282535639108, 1},
                                                              {3, 113.410684605502, 1},
                                                              {4, 110.589315394498, 1},
                                                              {5, 109.717464360892, 1},
                                                              {6, 112, 1},
                                                              {7, 114.282535639108, 1},
                                                              {8, 113.410684605502, 1},
                                                              {9, 110.589315394498, 1},
                                                              {10, 109.717464360892, 1}});
    view->clock = 0.7;
    // The wave advances by 2.2 radians per unit of `clock`, here 1.54 radians or about 88.24°.
    // Position 1 is therefore close to the crest, 112 + 2.4 × sin 88.24° = 114.3989, and the
    // pattern still repeats after five positions.
    expectDiscs(withRadius(frame().all<Canvas::Fill>(), 16), {{1, 114.398861993453, 1},
                                                              {2, 112.811571725873, 1},
                                                              {3, 110.102716917445, 1},
                                                              {4, 110.015842842828, 1},
                                                              {5, 112.671006520401, 1},
                                                              {6, 114.398861993453, 1},
                                                              {7, 112.811571725873, 1},
                                                              {8, 110.102716917445, 1},
                                                              {9, 110.015842842828, 1},
                                                              {10, 112.671006520401, 1}});
}

TEST_F(DialViewDrawing, UnavailableDiscsAreGreyed) {
    // An unavailable disc has 0.4 of its own factor as alpha and its label 0.35 of it, and the cap
    // of 1 applies after that scaling. At 0.5 position 4 has a factor of about 1.0933, so its disc
    // shows 0.4373 rather than 0.4, while available discs stop at 1. Number and caption follow the
    // face's factor instead: 0.9 × 1.130237 is above 1 and is capped too.
    struct Case {
        double t;
        double discAlpha[10];
        double labelAlpha[10];
        double numberAlpha;
        double captionAlpha;
    };
    // Discs 1 to 3 are available; alphas above 1 are capped.
    const Case cases[] = {
        {1, {1, 1, 1, 0.4, 0.4, 0.4, 0.4, 0.4, 0.4, 0.4}, {1, 1, 1, 0.35, 0.35, 0.35, 0.35, 0.35, 0.35, 0.35}, 1, 0.9},
        {0.5,
         {1, 1, 1, 0.4373235781632, 0.4478843876, 0.4539289854208, 0.4529532828384, 0.4424531910656, 0.4199246213152,
          0.3828634848},
         {1, 1, 1, 0.3826581308928, 0.39189883915, 0.3971878622432, 0.3963341224836, 0.3871465421824, 0.3674340436508,
          0.3350055492},
         1,
         1},
    };
    view->available = 3;
    for (const Case& test : cases) {
        view->t = test.t;
        const Canvas canvas = frame();
        const auto discs = withRadius(canvas.all<Canvas::Fill>(), 16);
        // Asserted before the loop, which reads all ten discs by index.
        ASSERT_EQ(discs.size(), 10u);
        for (int k = 1; k <= 10; ++k) {
            SCOPED_TRACE(testing::Message() << "t " << test.t << " disc " << k);
            expectColor(discs[k - 1].color, {0.22, 0.22, 0.22, test.discAlpha[k - 1]});
            // Position 10 is labelled with the single digit 0, so it needs a case of its own.
            const auto& label = text(canvas, k == 10 ? "0" : std::to_string(k));
            expectColor(label.style.color, {0.55, 0.55, 0.55, test.labelAlpha[k - 1]});
            EXPECT_EQ(label.style.font, Font::monospaced(14, FontWeight::Medium));
            expectPoint(Canvas::centre(label), discs[k - 1].path.rect.mid());
        }
        SCOPED_TRACE(test.t);
        // With nothing hovered the centre shows a dash in place of a number and the name in place
        // of a file count.
        const auto& number = text(canvas, "\u2014");
        EXPECT_EQ(number.style.font, Font::monospaced(38, FontWeight::Bold));
        expectColor(number.style.color, {0.55, 0.55, 0.55, test.numberAlpha});
        expectPoint(Canvas::centre(number), {160, 166});
        const auto& caption = text(canvas, "TAVI");
        EXPECT_EQ(caption.style.font, Font::system(10, FontWeight::Bold));
        EXPECT_EQ(caption.style.kern, 4);
        expectColor(caption.style.color, {0.55, 0.55, 0.55, test.captionAlpha});
        expectPoint(Canvas::centre(caption), {160, 134});
    }
}

// The hovered disc (position 10, at 324°) is larger and pulses by ±4 % with a halo 9 points wider;
// while the face fades (t = 0.25) its fill stays full and its label has already gone.
TEST_F(DialViewDrawing, HoveredDiscPulsesWithAHalo) {
    // The radius is 22 × (1 + 0.04 × sin(6 × clock)): at clock 0.3 that is 22 × 1.03895 =
    // 22.85699. The distance carries on with the ordinary bob. In the last row position 10 has not
    // left its start, so its label, which follows the disc's own factor, has alpha 0, whereas the
    // halo follows the face: 0.22 × 0.865266625 = 0.1903586575.
    struct Case {
        double t;
        double clock;
        double radius;
        double distance;
        double haloAlpha;
        double labelAlpha;
        double numberAlpha;
        double captionAlpha;
    };
    const Case cases[] = {
        {1, 0, 22, 109.717464360892, 0.22, 1, 1, 0.9},
        {1, 0.3, 22.8569859151728, 110.651527041302, 0.22, 1, 1, 0.9},
        {1, 0.8, 21.1233751442245, 113.15769778789, 0.22, 1, 1, 0.9},
        {0.25, 0.3, 22.8569859151728, 45.6915270413024, 0.1903586575, 0, 0.865266625, 0.7787399625},
    };
    view->hovered = 10;
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "t " << test.t << " clock " << test.clock);
        view->t = test.t;
        view->clock = test.clock;
        const Canvas canvas = frame();
        const auto fills = canvas.all<Canvas::Fill>();
        // Halo and disc share centre and colour, so the radius, 9 points larger for the halo, and
        // the alpha are what tell them apart.
        const auto halo = withRadius(fills, test.radius + 9);
        const auto disc = withRadius(fills, test.radius);
        ASSERT_EQ(halo.size(), 1u);
        ASSERT_EQ(disc.size(), 1u);
        // The hovered disc replaces its small one instead of being drawn over it, which leaves
        // nine of radius 16.
        EXPECT_EQ(withRadius(fills, 16).size(), 9u);
        expectColor(halo[0].color, {1, 0.33, 0, test.haloAlpha});
        expectColor(disc[0].color, {1, 0.33, 0, 1});
        expectPolar(disc[0].path.rect.mid(), 324, test.distance);
        expectPoint(halo[0].path.rect.mid(), disc[0].path.rect.mid());

        // The disc keeps its one-digit label 0 while the number in the centre reads 10, so the two
        // texts can be found separately.
        const auto& label = text(canvas, "0");
        EXPECT_EQ(label.style.font, Font::monospaced(17, FontWeight::Bold));
        expectColor(label.style.color, {0, 0, 0, test.labelAlpha});
        expectPoint(Canvas::centre(label), disc[0].path.rect.mid());
        const auto& number = text(canvas, "10");
        expectColor(number.style.color, {1, 0.33, 0, test.numberAlpha});
        expectPoint(Canvas::centre(number), {160, 166});
        const auto& caption = text(canvas, "ทาวี 10 ไฟล์");
        // Unlike the spaced-out name, the file count is set without any kern attribute, which
        // differs from a kern of 0.
        EXPECT_EQ(caption.style.kern, std::nullopt);
        expectColor(caption.style.color, {0.55, 0.55, 0.55, test.captionAlpha});
        expectPoint(Canvas::centre(caption), {160, 134});
    }
}

// A hover on position 5 with four files available has to draw as if nothing were hovered: ten
// small discs, no needle, the dash and the name. The needle's angle must stay unset as well, or
// the next valid hover would turn from a place the needle was never shown at.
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
    // 4 code points of 6 + 4 wide, 12 high: 40 x 12 centred on (160, 134).
    expectPoint(text(plain, "TAVI").origin, {140, 128});
    // The file count is set at 12 points with no kern, hence 7.2 per code point; half of 86.4 x
    // 14.4 taken from the centre gives the origin (116.8, 126.8).
    view->hovered = 10;
    Canvas hovered = frame();
    // 12 code points of 7.2 wide, 14.4 high: 86.4 x 14.4 centred on (160, 134).
    expectPoint(text(hovered, "ทาวี 10 ไฟล์").origin, {116.8, 126.8});
}

// Each row installs one more typeface, and the added one has to win over those already there. That
// fixes the order of preference from IBM Plex Sans Thai through Sukhumvit Set and Noto Sans Thai
// down to the system font, which needs no installing.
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
        // Made by hand rather than through `frame()`, because the installed fonts have to be in
        // place before the view draws.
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
        // Two tabs 44 wide with 6 between them run from 113 to 207 and so are centred on x = 160.
        // The list is indexed by the tab's number, which makes `1 - tab` the other one.
        const Rect rects[] = {{113, 204, 44, 19}, {163, 204, 44, 19}};
        const Path active = Path::roundedRect(rects[tab], 5, 5);
        const Path inactive = Path::roundedRect(rects[1 - tab], 5, 5);
        const auto fills = canvas.all<Canvas::Fill>();
        const auto strokes = canvas.all<Canvas::Stroke>();
        // The active tab is filled and the other merely outlined, so the same shape is looked for
        // in fills or in strokes. A count of exactly 1 also catches a tab drawn twice.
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

// The hover asks for eight files and ten thumbnails are at hand: six are shown and the text says
// +2, the rest of the eight, not +4 for the rest of the ten.
TEST_F(DialViewDrawing, StripOfSixWithOverflow) {
    view->t = 1;
    view->hovered = 8;
    giveThumbs(10);
    const Canvas canvas = frame();
    const auto images = canvas.all<Canvas::ImageDraw>();
    ASSERT_EQ(images.size(), 6u);
    // 174 wide: six 22-point squares 4 apart and a 22-point "+2", centred on x = 160.
    const double lefts[] = {73, 99, 125, 151, 177, 203};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Rect square{lefts[i], 95, 22, 22};
        // The strip runs backwards: the leftmost square holds file5 and the rightmost file0.
        EXPECT_EQ(SimImage::tagOf(images[i].image), "file" + std::to_string(5 - i));
        expectRect(images[i].rect, square);
        EXPECT_EQ(images[i].fraction, 1);
    }
    const auto& overflow = text(canvas, "+2");
    // Level with the middle of the squares, 95 + 11 = 106.
    expectPoint(Canvas::centre(overflow), {240, 106});
    EXPECT_EQ(overflow.style.font, Font::monospaced(11, FontWeight::Bold));
    EXPECT_EQ(overflow.style.color, DialView::dim);
    // The credit line gives way to the strip, since both belong in the same place near the bottom
    // of the face.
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
    // Asserted before the neighbours are read, as indexing from the end iterator would leave the
    // recording.
    ASSERT_NE(image, canvas.operations.end());
    // A lone square is centred on x = 160 too: 160 - 11 = 149.
    const Rect square{149, 95, 22, 22};
    const Path rounded = Path::roundedRect(square, 4, 4);
    // The operations around the image are checked by their place next to it: save, clip, image,
    // restore, frame. The save and restore keep the clip of one thumbnail from cutting into
    // whatever is drawn after it.
    EXPECT_TRUE(std::holds_alternative<Canvas::SaveState>(image[-2]));
    EXPECT_EQ(std::get<Canvas::Clip>(image[-1]).path, rounded);
    EXPECT_TRUE(std::holds_alternative<Canvas::RestoreState>(image[1]));
    const auto& frameStroke = std::get<Canvas::Stroke>(image[2]);
    EXPECT_EQ(frameStroke.path, rounded);
    expectColor(frameStroke.color, DialView::off.withAlpha(0.6));
    EXPECT_EQ(frameStroke.lineWidth, 1);
}

// Eight files are hovered but just three thumbnails exist, so the strip shows those three and no
// count: the overflow depends on the thumbnails at hand, not on the hover alone.
TEST_F(DialViewDrawing, StripWithFewerThumbnailsHasNoOverflow) {
    view->t = 0.5;
    view->hovered = 8;
    giveThumbs(3);
    const Canvas canvas = frame();
    const auto images = canvas.all<Canvas::ImageDraw>();
    ASSERT_EQ(images.size(), 3u);
    // Again in reverse, with the last thumbnail on the left.
    EXPECT_EQ(SimImage::tagOf(images[0].image), "file2");
    EXPECT_NEAR(images[0].rect.x, 123, near);         // three squares, 74 wide, centred on x = 160
    EXPECT_NEAR(images[0].fraction, 1.130237, near);  // the appear factor at t = 0.5
    // Looks for any text starting with a plus sign, so a wrong count fails as surely as an
    // unwanted one.
    for (const auto& run : canvas.texts()) EXPECT_NE(run.front(), '+');
}

// A hover without thumbnails leaves the strip's place empty, and the credit line stays there.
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

// The angle starts as NaN, which makes the first hover jump straight to its position; later ones
// turn from where the needle stands. Position 4 is at 3 × 36 = 108°, and the needle is drawn from
// 34 to 90 points from the centre, short of the ring.
TEST_F(DialViewDrawing, NeedleJumpsFirstThenTurnsTheShortWay) {
    view->t = 1;
    view->hovered = 4;
    auto needles = withWidth(frame().all<Canvas::Stroke>(), 2);
    ASSERT_EQ(needles.size(), 1u);
    EXPECT_NEAR(view->needleAng, 108 * radiansPerDegree, near);
    expectPoint(needles[0].path.from, at(108, 34));
    expectPoint(needles[0].path.to, at(108, 90));
    expectColor(needles[0].color, DialView::accent.withAlpha(0.85));

    // One frame covers 35 % of the remaining turn, taken the short way round. From position 2 to 8
    // the plain difference is 252 - 36 = 216°, which becomes -144°, so the first step is -50.4°.
    // From 1 to 10 it is -36° and not +324°, giving -12.6°.
    struct Case {
        std::int64_t from;
        std::int64_t to;
        double firstStepDegrees;
        double targetDegrees;
    };
    const Case cases[] = {{1, 10, -12.6, 324}, {10, 1, 12.6, 0}, {2, 6, 50.4, 180}, {2, 8, -50.4, 252}};
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.from << " -> " << test.to);
        // Back to NaN, so that the next frame places the needle at `from` at once instead of
        // turning there from the previous case.
        view->needleAng = std::nan("");
        view->hovered = test.from;
        frame();
        const double start = view->needleAng;
        view->hovered = test.to;
        frame();
        EXPECT_NEAR(view->needleAng - start, test.firstStepDegrees * radiansPerDegree, near);
        // After 60 more frames 0.65 to the power 61 of the turn is left, about 4e-12, which even
        // for 144° is far below the tolerance.
        for (int i = 0; i < 60; ++i) frame();
        // Compared without whole turns, since the angle is not wrapped: from 1 to 10 the needle
        // comes to rest at -36°, the same direction as 324°.
        EXPECT_NEAR(std::remainder(view->needleAng - test.targetDegrees * radiansPerDegree, 2 * std::numbers::pi), 0,
                    1e-9);
    }

    // Without a hover the needle is not drawn but its angle is kept, so the next hover turns from
    // there and does not jump.
    const double held = view->needleAng;
    view->hovered = 0;
    EXPECT_TRUE(withWidth(frame().all<Canvas::Stroke>(), 2).empty());
    EXPECT_EQ(view->needleAng, held);
}

// The first ring has the radius 34 + 182 × ripple and the alpha 0.85 × (1 - ripple). The second
// does the same 0.28 later and waits at its start until then: at 0.5 it has 34 + 182 × 0.22 =
// 74.04 and 0.85 × 0.78 = 0.663, while at 0.2 it is still at 34 and 0.85.
TEST_F(DialViewDrawing, RippleRingsGrowAndFade) {
    struct Case {
        double ripple;
        double radii[2];
        double alphas[2];
    };
    const Case cases[] = {
        {0.2, {70.4, 34}, {0.68, 0.85}},
        {0.5, {125, 74.04}, {0.425, 0.663}},
        {1, {216, 165.04}, {0, 0.238}},
    };
    // The same numbers are expected with the face invisible and fully open, so the rings do not
    // scale or fade with it.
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
            // The last operation has the ripple's width, which shows that the rings lie on top of
            // everything else.
            EXPECT_TRUE(std::holds_alternative<Canvas::Stroke>(canvas.operations.back()));
            EXPECT_EQ(std::get<Canvas::Stroke>(canvas.operations.back()).lineWidth, 3);
        }
    }
    // A negative value means that no ripple is running; 0 would already draw both rings at their
    // starting radius.
    view->ripple = -1;
    EXPECT_TRUE(withWidth(frame().all<Canvas::Stroke>(), 3).empty());
}

}  // namespace
}  // namespace tavi
