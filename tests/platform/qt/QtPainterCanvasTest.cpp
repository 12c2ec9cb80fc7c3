/*
 * Draws through QtPainterCanvas into an off-screen image and judges the result by its pixels.
 * CanvasImage holds the image and converts between the core's coordinates, with the origin at the
 * bottom left and y up, and the image's rows, which count down from the top. Shapes, clips and
 * images are probed at single points, while text is compared with its measured box through the
 * bounds of its ink. The last test repeats the text drawing in a separate process whose fontconfig
 * setup has no Thai typeface.
 */
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "platform/qt/QtImageData.h"
#include "platform/qt/QtPainterCanvas.h"
#include "support/DesktopTest.h"

namespace tavi {
namespace {

constexpr const char* headerSubtitle = "เขย่าเมาส์เพื่อทาวีไฟล์ล่าสุด";

// A view-sized image at device pixel ratio 2, drawn through the painter canvas.
class CanvasImage {
public:
    // Two pixels per point: a view of 100 x 50 points gets an image of 200 x 100 pixels.
    explicit CanvasImage(Size points)
        : points_(points), image_(2 * points.width, 2 * points.height, QImage::Format_ARGB32_Premultiplied) {
        // Set before any painter opens the image, so that QPainter takes coordinates in points and
        // scales them by 2 itself.
        image_.setDevicePixelRatio(2);
        // A new QImage has uninitialised memory. Clearing it lets the tests read alpha 0 as
        // "nothing was drawn here".
        image_.fill(Qt::transparent);
    }

    void draw(const std::function<void(Canvas&)>& paint) {
        // The painter is local, so painting has ended by the time draw returns and the pixels can
        // be read. The canvas is declared after it and is therefore destroyed first. The canvas is
        // also given the height in points, which a flip of the y axis needs.
        QPainter painter(&image_);
        QtPainterCanvas canvas(painter, points_.height);
        paint(canvas);
    }

    // The pixel under a point of the core's coordinates (origin bottom left, y up).
    QColor at(Point p) const {
        // In a view 50 points high, (10, 5) becomes column 20 and row 2 * (50 - 5) = 90. A y of
        // exactly 0 would give row 100, one past the last, so probes have to lie above the bottom
        // edge.
        return image_.pixelColor(static_cast<int>(2 * p.x), static_cast<int>(2 * (points_.height - p.y)));
    }

    // The bounding box of every visible pixel, in the core's coordinates, if there is one.
    std::optional<Rect> ink() const {
        // The bounds start inside out, so the first visible pixel sets all four, and right stays
        // at -1 when there is none.
        int left = image_.width(), right = -1, top = image_.height(), bottom = -1;
        for (int y = 0; y < image_.height(); ++y) {
            for (int x = 0; x < image_.width(); ++x) {
                // Pixels with an alpha below 40 of 255 count as empty, which keeps faint
                // antialiasing fringes from widening the box.
                if (qAlpha(image_.pixel(x, y)) < 40) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
        if (right < 0) return std::nullopt;
        // The + 1 turns the last pixel's index into its far edge. In a view 50 points high,
        // columns 28 to 47 and rows 60 to 79 give x = 14, y = 50 - 80 / 2 = 10, and a width and
        // height of 20 / 2 = 10.
        return Rect{left / 2.0, points_.height - (bottom + 1) / 2.0, (right + 1 - left) / 2.0,
                    (bottom + 1 - top) / 2.0};
    }

private:
    Size points_;
    QImage image_;
};

// Every visible pixel of `ink` lies in `box`, give or take `slack` points.
void expectInside(const Rect& ink, const Rect& box, double slack) {
    // These expectations do not stop the test, so one failure still reports the other three edges.
    EXPECT_GE(ink.x, box.x - slack);
    EXPECT_GE(ink.y, box.y - slack);
    EXPECT_LE(ink.x + ink.width, box.x + box.width + slack);
    EXPECT_LE(ink.y + ink.height, box.y + box.height + slack);
}

class QtPainterCanvasTest : public ::testing::Test {
protected:
    void SetUp() override { test::desktopPlatform(); }
};

TEST_F(QtPainterCanvasTest, OriginIsAtTheBottomLeftAndYGrowsUp) {
    CanvasImage image({100, 50});
    image.draw([](Canvas& canvas) { canvas.fill(Path::roundedRect({0, 0, 20, 10}, 2, 2), {0, 0, 1, 1}); });
    EXPECT_EQ(image.at({10, 5}), QColor(0, 0, 255));
    // This is where the rectangle would appear if y grew downwards.
    EXPECT_EQ(image.at({10, 45}).alpha(), 0);
    EXPECT_EQ(image.at({30, 5}).alpha(), 0);
}

TEST_F(QtPainterCanvasTest, GradientAtMinusNinetyRunsFromTheTopEdgeDown) {
    CanvasImage image({40, 100});
    image.draw([](Canvas& canvas) { canvas.drawLinearGradient({0, 0, 40, 100}, {1, 0, 0, 1}, {0, 0, 1, 1}, -90); });
    // Two points below the top edge of 100, the red share is still about 98%, or 250 of 255.
    // Halfway down it is half, about 128.
    EXPECT_GT(image.at({20, 98}).red(), 240);
    EXPECT_GT(image.at({20, 2}).blue(), 240);
    EXPECT_NEAR(image.at({20, 50}).red(), 128, 6);
}

TEST_F(QtPainterCanvasTest, ClipsIntersectUntilRestored) {
    CanvasImage image({100, 100});
    image.draw([](Canvas& canvas) {
        canvas.saveState();
        // The rectangle spans x from 0 to 60 and the circle x from 20 to 80, which leaves one
        // probe in both shapes and one in each alone.
        canvas.clip(Path::roundedRect({0, 0, 60, 100}, 0, 0));
        canvas.clip(Path::circle({50, 50}, 30));
        canvas.fill(Path::roundedRect({0, 0, 100, 100}, 0, 0), {0, 1, 0, 1});
        canvas.restoreState();
        canvas.fill(Path::circle({90, 90}, 5), {1, 0, 0, 0.5});
    });
    EXPECT_EQ(image.at({45, 50}).green(), 255);  // in both
    EXPECT_EQ(image.at({70, 50}).alpha(), 0);    // in the circle only
    EXPECT_EQ(image.at({10, 10}).alpha(), 0);    // in the rectangle only
    const QColor halfRed = image.at({90, 90});   // drawn after the restore, unclipped
    // pixelColor undoes the premultiplication, so half-transparent red reads as full red with an
    // alpha of about 128.
    EXPECT_EQ(halfRed.red(), 255);
    EXPECT_NEAR(halfRed.alpha(), 128, 2);
}

TEST_F(QtPainterCanvasTest, StrokesAreCentredOnTheOutline) {
    CanvasImage image({100, 100});
    image.draw([](Canvas& canvas) {
        // A width of 4 on a radius of 30 covers radii 28 to 32. The probes at radii 28.5 to 30 are
        // solid, while those at 27 and 33 stay empty.
        canvas.stroke(Path::circle({50, 50}, 30), {1, 1, 1, 1}, 4);
        canvas.stroke(Path::roundedRect({5, 5, 20, 20}, 4, 4), {1, 1, 1, 1}, 2);
        canvas.stroke(Path::line({60, 10}, {90, 10}), {1, 1, 1, 1}, 2);
    });
    for (const Point p : {Point{80, 50}, Point{50, 80}, Point{21.5, 50}, Point{50, 20.5}})
        EXPECT_EQ(image.at(p).alpha(), 255) << p.x << "," << p.y;
    for (const Point p : {Point{50, 50}, Point{77, 50}, Point{83, 50}})
        EXPECT_EQ(image.at(p).alpha(), 0) << p.x << "," << p.y;
    // The stroke of width 2 along the edge at y = 5 covers y from 4 to 6, and the interior must
    // stay unfilled.
    EXPECT_EQ(image.at({15, 5.25}).alpha(), 255);
    EXPECT_EQ(image.at({15, 15}).alpha(), 0);
    EXPECT_EQ(image.at({75, 10.25}).alpha(), 255);
    // A square cap would reach one point further, to x = 59, and colour this pixel.
    EXPECT_EQ(image.at({59.5, 10.25}).alpha(), 0);  // butt caps end where the line does
}

TEST_F(QtPainterCanvasTest, ImagesAreScaledIntoTheRectangleAtTheirFraction) {
    QImage pixels(8, 8, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(0, 200, 0));
    const Image thumbnail = QtImageData::make(pixels);
    CanvasImage image({60, 60});
    // The 8 x 8 pixels are stretched over x from 10 to 40 and y from 10 to 30. The last two probes
    // lie just above and just right of that area.
    image.draw([&](Canvas& canvas) { canvas.drawImage(thumbnail, {10, 10, 30, 20}, 0.5); });
    EXPECT_NEAR(image.at({25, 20}).green(), 200, 2);
    EXPECT_NEAR(image.at({25, 20}).alpha(), 128, 2);
    EXPECT_EQ(image.at({25, 35}).alpha(), 0);
    EXPECT_EQ(image.at({45, 20}).alpha(), 0);
}

// A thumbnail in its rounded frame is drawn from a pre-cut copy: the pixels must be those of
// Qt clipping the image itself.
TEST_F(QtPainterCanvasTest, ImageInItsRoundedClipLooksAsClippedByQt) {
    QImage pixels(88, 88, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 88; ++y)
        for (int x = 0; x < 88; ++x) pixels.setPixelColor(x, y, QColor(2 * x, 2 * y, 255 - 2 * x));
    const Image thumbnail = QtImageData::make(pixels);
    // Clip and image use this same rectangle. Its 22 points are 44 device pixels, so the 88-pixel
    // source is also scaled down by half.
    const Rect square{10, 12, 22, 22};
    CanvasImage image({40, 40});
    image.draw([&](Canvas& canvas) {
        canvas.saveState();
        canvas.clip(Path::roundedRect(square, 4, 4));
        canvas.drawImage(thumbnail, square, 0.8);
        canvas.restoreState();
        canvas.fill(Path::roundedRect({0, 0, 4, 4}, 0, 0), {1, 1, 1, 1});  // the clip is gone after the restore
    });

    // Same pixel size, format and ratio as the CanvasImage of 40 x 40 points, so pixels can be
    // compared one to one.
    QImage expected(80, 80, QImage::Format_ARGB32_Premultiplied);
    expected.setDevicePixelRatio(2);
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // Plain Qt coordinates count from the top: the square's bottom at 12 and height of 22 put
        // its top at 40 - 12 - 22 = 6.
        const QRectF frame(10, 40 - 12 - 22, 22, 22);
        QPainterPath rounded;
        rounded.addRoundedRect(frame, 4, 4);
        painter.setClipPath(rounded);
        painter.setOpacity(0.8);
        painter.drawImage(frame, pixels);
    }
    int worst = 0;
    // Steps of half a point starting at 0.25 hit the centre of each pixel once: x = 0.25 gives
    // column 0 and x = 0.75 column 1. The square's top is at 34, so stopping at 36 still covers
    // all of it.
    for (double y = 0.25; y < 36; y += 0.5) {
        for (double x = 0.25; x < 40; x += 0.5) {
            // The white patch exists only in the canvas image and is checked on its own below.
            if (x < 4 && y < 4) continue;
            const QColor a = image.at({x, y});
            const QColor b = expected.pixelColor(static_cast<int>(2 * x), static_cast<int>(2 * (40 - y)));
            // Colour differences are weighted by alpha, because nearly transparent pixels yield
            // imprecise colours that nobody would see. A red difference of 50 at alpha 25 counts
            // as 50 * 25 / 255 = 4.
            const int d = std::max({std::abs(a.alpha() - b.alpha()), std::abs(a.red() - b.red()) * a.alpha() / 255,
                                    std::abs(a.blue() - b.blue()) * a.alpha() / 255});
            worst = std::max(worst, d);
        }
    }
    EXPECT_LE(worst, 8);                             // antialiased corners may differ a little
    EXPECT_EQ(image.at({10.25, 12.25}).alpha(), 0);  // a cut corner
    // The middle of the square, where the opacity of 0.8 gives 0.8 * 255 = 204.
    EXPECT_NEAR(image.at({21, 23}).alpha(), 204, 2);
    EXPECT_EQ(image.at({2, 2}), QColor(255, 255, 255));
}

TEST_F(QtPainterCanvasTest, ImageInAnyOtherClipIsClippedByIt) {
    QImage pixels(8, 8, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(0, 0, 200));
    const Image thumbnail = QtImageData::make(pixels);
    CanvasImage image({40, 40});
    image.draw([&](Canvas& canvas) {
        canvas.clip(Path::circle({20, 20}, 10));
        canvas.drawImage(thumbnail, {10, 10, 20, 20}, 1);
    });
    EXPECT_EQ(image.at({20, 20}).blue(), 200);
    // This point and the next lie inside the image's rectangle but about 12.7 from the circle's
    // centre, beyond its radius of 10. Only the clip can keep them empty.
    EXPECT_EQ(image.at({11, 11}).alpha(), 0);
    EXPECT_EQ(image.at({29, 29}).alpha(), 0);
}

// Sizes are points of the view, as on a display where one font point is one view point.
TEST_F(QtPainterCanvasTest, TextSitsOnTheBottomLeftOfItsMeasuredBoxAtItsPointSize) {
    const TextStyle style{Font::monospaced(38, FontWeight::Bold), {1, 1, 1, 1}, {}};
    CanvasImage image({200, 100});
    Size size;
    const Point origin{20, 20};
    image.draw([&](Canvas& canvas) {
        // Measured on the same canvas that draws, so the box and the ink come from the same font
        // and scale.
        size = canvas.measureText("Hgy", style);
        canvas.drawText("Hgy", style, origin);
    });
    EXPECT_GE(size.height, 38);
    EXPECT_LE(size.height, 52);
    const auto ink = image.ink();
    ASSERT_TRUE(ink);
    expectInside(*ink, {origin.x, origin.y, size.width, size.height}, 1);
    // With a height of 50, for example, the ink would have to start below 20 + 10 = 30 and end
    // above 20 + 30 = 50. Text that is shifted or far too small fails one of the two.
    EXPECT_LT(ink->y, origin.y + 0.2 * size.height);                // descenders reach the bottom
    EXPECT_GT(ink->y + ink->height, origin.y + 0.6 * size.height);  // capitals the upper part
}

TEST_F(QtPainterCanvasTest, KernAddsSpaceAfterEveryCharacter) {
    CanvasImage image({10, 10});
    image.draw([](Canvas& canvas) {
        const Font font = Font::system(10, FontWeight::Bold);
        const double plain = canvas.measureText("TAVI", {font, {}, {}}).width;
        const double kerned = canvas.measureText("TAVI", {font, {}, 4.0}).width;
        // Four characters at 4 points each make 16. Kerning only between the characters would add
        // 12.
        EXPECT_NEAR(kerned - plain, 16, 0.5);
    });
}

TEST_F(QtPainterCanvasTest, WeightsMakeHeavierText) {
    CanvasImage image({10, 10});
    image.draw([](Canvas& canvas) {
        const double regular = canvas.measureText("mmmm", {Font::system(20, FontWeight::Regular), {}, {}}).width;
        const double bold = canvas.measureText("mmmm", {Font::system(20, FontWeight::Bold), {}, {}}).width;
        EXPECT_GT(bold, regular);
    });
}

TEST_F(QtPainterCanvasTest, HasFontOnlyForThatExactPostScriptName) {
    CanvasImage image({10, 10});
    image.draw([](Canvas& canvas) {
        EXPECT_TRUE(canvas.hasFont("NotoSansThai-Bold", 12)) << "needs fonts-noto-core (scripts/install-deps)";
        EXPECT_TRUE(canvas.hasFont("NotoSansThai-Regular", 12));
        // Near misses have to fail as well: a family without its style, a name cut short and one
        // in lower case must not match an installed face.
        for (const char* absent : {"NotoSansThai", "NotoSansThai-Bol", "notosansthai-bold", "TaviNoSuchFace-Bold", ""})
            EXPECT_FALSE(canvas.hasFont(absent, 12)) << absent;
    });
}

// The subtitle of the status menu's header: Thai shaped and drawn inside its measured box.
TEST_F(QtPainterCanvasTest, ThaiTextRendersGlyphsInsideItsBox) {
    for (const Font& font : {Font::named("NotoSansThai-Bold", 11), Font::system(11, FontWeight::Regular)}) {
        CanvasImage image({250, 50});
        Size size;
        image.draw([&](Canvas& canvas) {
            // The colour is made opaque because ink() ignores pixels with an alpha below 40.
            const TextStyle style{font, canvas.secondaryLabelColor().withAlpha(1), {}};
            size = canvas.measureText(headerSubtitle, style);
            canvas.drawText(headerSubtitle, style, {14, 8});
        });
        const auto ink = image.ink();
        ASSERT_TRUE(ink) << font.name;
        // Ink that covers most of the measured width shows that the line was drawn as a whole, not
        // just a few of its glyphs.
        EXPECT_GT(ink->width, 0.8 * size.width) << font.name;
        expectInside(*ink, {14, 8, size.width, size.height}, 2);
    }
}

// Writes a fontconfig configuration whose only font is one without Thai, in a folder of its own.
std::string configWithoutThaiFonts(const QTemporaryDir& dir) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    // Fontconfig expects both substitutions on a pattern before FcFontMatch is asked for the best
    // match.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    // The string belongs to match, so it is copied into source before match is destroyed.
    FcChar8* file = nullptr;
    std::string source;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        source = reinterpret_cast<const char*>(file);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    const QString fonts = dir.filePath("fonts");
    const QString copy = fonts + "/" + QFileInfo(QString::fromStdString(source)).fileName();
    if (source.empty() || !QDir().mkpath(fonts) || !QFile::copy(QString::fromStdString(source), copy)) return {};
    const QString config = dir.filePath("fonts.conf");
    QFile out(config);
    if (!out.open(QIODevice::WriteOnly)) return {};
    // The file names one font folder and a cache beside it and includes no system configuration,
    // so fonts from elsewhere stay out of sight.
    out.write(QString("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                      "<fontconfig><dir>%1</dir><cachedir>%2</cachedir></fontconfig>\n")
                  .arg(fonts, dir.filePath("cache"))
                  .toUtf8());
    return config.toStdString();
}

// Run in a fresh process (a death test re-executes the program), so fontconfig starts with
// the configuration above and sees none of the installed Thai typefaces.
bool fallbackDrawsWithoutThaiFonts() {
    FcInitReinitialize();  // the test's own set-up has read the system's configuration
    // Has to be set before the application object is built, since that is when Qt chooses its
    // platform plugin.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QGuiApplication keeps a reference to argc and uses argv for its whole life, so neither may
    // go away before it does.
    static int argc = 1;
    static char name[] = "tavi-tests";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    CanvasImage image({250, 50});
    bool ok = true;
    image.draw([&](Canvas& canvas) {
        // The loop carries on after a hit, so the output names each face that is still found.
        for (const char* face :
             {"IBMPlexSansThai-SemiBold", "SukhumvitSet-Bold", "NotoSansThai-Bold", "IBMPlexSansThai-Medium"}) {
            if (canvas.hasFont(face, 12)) {
                std::fprintf(stderr, "%s is still found\n", face);
                ok = false;
            }
        }
        // An absent face draws in the system font rather than nothing.
        canvas.drawText(headerSubtitle, {Font::named("NotoSansThai-Bold", 12), {1, 1, 1, 1}, {}}, {14, 8});
    });
    if (!image.ink()) {
        std::fprintf(stderr, "nothing drawn\n");
        ok = false;
    }
    return ok;
}

TEST(QtPainterCanvasFallback, WithoutThaiFontsNoNameIsFoundAndTextStillDraws) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The re-executed child runs this body from the top too, so it prepares a folder and a
    // configuration of its own before it reaches EXPECT_EXIT.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string config = configWithoutThaiFonts(dir);
    ASSERT_FALSE(config.empty());
    const char* previous = std::getenv("FONTCONFIG_FILE");
    // Copied because setenv may invalidate the pointer from getenv. The pointer itself is then
    // used only to tell a variable that was unset from one that had a value.
    const std::string saved = previous ? previous : "";
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
    // The process boundary carries only an exit status, so the result is turned into 0 for success
    // and 1 for failure.
    EXPECT_EXIT(std::exit(fallbackDrawsWithoutThaiFonts() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    // Later tests in this process must find the environment as it was, including a variable that
    // did not exist.
    if (previous) {
        setenv("FONTCONFIG_FILE", saved.c_str(), 1);
    } else {
        unsetenv("FONTCONFIG_FILE");
    }
}

}  // namespace
}  // namespace tavi
