/*
 * Draws the canvas operations with a QPainter, flipping each point and rectangle from the view's
 * upward y to the painter's downward y. Clipping is lazy: clip() only notes a path, and the
 * drawing calls pass it on through applyPendingClip just before they paint. An image that fills
 * its own sole rounded clip skips that step and comes already cut from QtRoundedImages. The clip
 * record is pushed and popped together with the painter's state, so the two stay in step only if
 * both go through saveState and restoreState.
 */
#include "platform/qt/QtPainterCanvas.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/qt/QtFonts.h"
#include "platform/qt/QtImageData.h"
#include "platform/qt/QtRoundedImages.h"
#include "platform/qt/QtScreenCoordinates.h"
#include "platform/qt/QtTextLayouts.h"

namespace tavi {
namespace {

QColor qcolor(const Color& c) {
    auto unit = [](double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(c.red), unit(c.green), unit(c.blue), unit(c.alpha));
}

Color color(const QColor& c) { return {c.redF(), c.greenF(), c.blueF(), c.alphaF()}; }

}  // namespace

QtPainterCanvas::QtPainterCanvas(QPainter& painter, double viewHeight, QPalette palette)
    : painter_(painter), height_(viewHeight), palette_(std::move(palette)) {
    painter_.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
}

QPointF QtPainterCanvas::toQt(Point p) const { return QtScreenCoordinates::fromView(p, height_); }

QRectF QtPainterCanvas::toQt(const Rect& r) const { return QtScreenCoordinates::fromView(r, height_); }

void QtPainterCanvas::saveState() {
    // Applied first, so the clip belongs to the painter state being saved and the record pushed is
    // not pending. An image drawn after clip and then saveState therefore takes the ordinary path
    // in drawImage.
    applyPendingClip();
    savedClips_.push_back(clips_);
    painter_.save();
}

void QtPainterCanvas::restoreState() {
    if (!savedClips_.empty()) {
        // Also forgets a clip set since the save that is still pending, so it never reaches the
        // painter.
        clips_ = savedClips_.back();
        savedClips_.pop_back();
    }
    painter_.restore();
}

// The painter gets the clip when something is drawn through it, so an image drawn pre-cut
// into its own rounded clip never pays for Qt's clip.
void QtPainterCanvas::clip(const Path& path) {
    // Only one clip can wait at a time: an earlier one must reach the painter before clips_.last
    // is overwritten, or it would be lost.
    applyPendingClip();
    ++clips_.count;
    clips_.last = path;
    clips_.pending = true;
}

void QtPainterCanvas::applyPendingClip() {
    if (!clips_.pending) return;
    clips_.pending = false;
    const Path& path = clips_.last;
    QPainterPath area;
    switch (path.kind) {
        case Path::Kind::RoundedRect: area.addRoundedRect(toQt(path.rect), path.radiusX, path.radiusY); break;
        case Path::Kind::Oval: area.addEllipse(toQt(path.rect)); break;
        case Path::Kind::Line: break;  // a line encloses nothing
    }
    // Intersecting narrows the clip the painter already has; replacing it would let drawing spill
    // out of an outer clip.
    painter_.setClipPath(area, Qt::IntersectClip);
}

// Uses the pen and brush the caller has set: fill turns the pen off and stroke the brush, so one
// switch serves both.
void QtPainterCanvas::drawPath(const Path& path) {
    switch (path.kind) {
        case Path::Kind::RoundedRect: painter_.drawRoundedRect(toQt(path.rect), path.radiusX, path.radiusY); break;
        case Path::Kind::Oval: painter_.drawEllipse(toQt(path.rect)); break;
        case Path::Kind::Line: painter_.drawLine(toQt(path.from), toQt(path.to)); break;
    }
}

void QtPainterCanvas::fill(const Path& path, const Color& c) {
    if (path.kind == Path::Kind::Line) return;
    applyPendingClip();
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(qcolor(c));
    drawPath(path);
}

// The pen is centred on the path, so a stroke 2 points wide reaches 1 point outside the rectangle.
void QtPainterCanvas::stroke(const Path& path, const Color& c, double lineWidth) {
    applyPendingClip();
    painter_.setPen(QPen(qcolor(c), lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter_.setBrush(Qt::NoBrush);
    drawPath(path);
}

// The gradient spans the rectangle's extent along the direction (0 degrees runs left to right,
// 90 bottom to top), so every angle puts the first colour on the edge the direction leaves.
void QtPainterCanvas::drawLinearGradient(const Rect& rect, const Color& from, const Color& to, double angleDegrees) {
    double a = angleDegrees * std::numbers::pi / 180;
    double dx = std::cos(a), dy = std::sin(a);
    // Half the rectangle's extent along the direction: for 100 by 40 it is 50 at 0 degrees, 20 at
    // 90 and about 49.5 at 45.
    double half = (std::abs(dx) * rect.width + std::abs(dy) * rect.height) / 2;
    Point mid = rect.mid();
    // The ends are worked out in view coordinates and flipped afterwards, which is what makes 90
    // degrees run upwards on the screen.
    QLinearGradient gradient(toQt(Point{mid.x - dx * half, mid.y - dy * half}),
                             toQt(Point{mid.x + dx * half, mid.y + dy * half}));
    gradient.setColorAt(0, qcolor(from));
    gradient.setColorAt(1, qcolor(to));
    applyPendingClip();
    painter_.fillRect(toQt(rect), gradient);
}

bool QtPainterCanvas::hasFont(const std::string& postScriptName, double) {
    return QtFonts::hasPostScriptName(postScriptName);
}

Size QtPainterCanvas::measureText(const std::string& text, const TextStyle& style) {
    return QtTextLayouts::of(text, style, *painter_.device()).box;
}

void QtPainterCanvas::drawText(const std::string& text, const TextStyle& style, Point origin) {
    const QtTextLayouts::Layout& layout = QtTextLayouts::of(text, style, *painter_.device());
    applyPendingClip();
    painter_.setPen(qcolor(style.color));
    // The origin is the bottom left of the text box. With a view height of 100, origin y 10,
    // descent 4 and ascent 12, the baseline is at 86 in the painter and the line's top at 74.
    const QPointF baseline = toQt(Point{origin.x, origin.y + layout.descent});
    const QPointF lineTop(baseline.x(), baseline.y() - layout.lineAscent);
    for (const QGlyphRun& run : layout.glyphs) painter_.drawGlyphRun(lineTop, run);
}

void QtPainterCanvas::drawImage(const Image& image, const Rect& rect, double fraction) {
    auto* pixels = image.as<QtImageData>();
    if (!pixels) return;
    // The fraction multiplies the opacity in force, so 0.5 within 0.5 paints at 0.25; the old
    // value is put back at the end.
    const double opacity = painter_.opacity();
    painter_.setOpacity(opacity * std::clamp(fraction, 0.0, 1.0));
    const Path& clip = clips_.last;
    // An earlier clip would make the count 2, and a clip already applied would not be pending. The
    // clip stays pending after this branch, so later drawing still gets it.
    if (clips_.pending && clips_.count == 1 && clip.kind == Path::Kind::RoundedRect && clip.rect == rect) {
        const qreal scale = painter_.device()->devicePixelRatio();
        // Rounded up to whole pixels: 33.5 points at a ratio of 1.5 are 50.25 pixels, so the cut
        // image is 51 wide.
        const QSize size(static_cast<int>(std::ceil(rect.width * scale)),
                         static_cast<int>(std::ceil(rect.height * scale)));
        painter_.drawImage(toQt(rect), QtRoundedImages::of(image, size, clip.radiusX, clip.radiusY, scale));
    } else {
        applyPendingClip();
        painter_.drawImage(toQt(rect), pixels->image);
    }
    painter_.setOpacity(opacity);
}

Color QtPainterCanvas::labelColor() const { return color(palette_.color(QPalette::WindowText)); }

Color QtPainterCanvas::secondaryLabelColor() const { return color(palette_.color(QPalette::PlaceholderText)); }

}  // namespace tavi
