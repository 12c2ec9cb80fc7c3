#include <algorithm>
#include <cmath>
#include <numbers>

#include "dial/DialView.h"
#include "dial/OvershootEase.h"

// Every frame is drawn afresh from the fields; only the needle angle changes while drawing.

namespace tavi {
namespace {

constexpr double radiansPerDegree = std::numbers::pi / 180;

// The point at angle `a` (radians from straight up, clockwise) and distance `r` from `c`.
Point polar(Point c, double a, double r) { return {c.x + r * std::sin(a), c.y + r * std::cos(a)}; }

void drawCentred(Canvas& canvas, const std::string& text, const TextStyle& style, Point at) {
    const Size size = canvas.measureText(text, style);
    canvas.drawText(text, style, {at.x - size.width / 2, at.y - size.height / 2});
}

// How far position k has flown out: it starts when t passes 0.035 k and lands half a unit later.
double segmentFactor(double t, std::int64_t k) {
    return overshootEase(std::clamp(2 * (t - 0.035 * static_cast<double>(k)), 0.0, 1.0));
}

double positionAngle(std::int64_t k) { return static_cast<double>(k - 1) * 36 * radiansPerDegree; }

}  // namespace

void DialView::draw(Canvas& canvas) {
    const double e = overshootEase(t);
    drawFace(canvas, e);
    drawRing(canvas, e);
    drawTickScale(canvas, e);
    if (hasValidHover()) {
        easeNeedle();
        drawNeedle(canvas, e);
    }
    drawPositions(canvas, e);
    drawTabs(canvas, e);
    drawCentreNumber(canvas, e);
    drawCaption(canvas, e);
    drawStripOrCredit(canvas, e);
    drawRipple(canvas);
}

// A rounded square that grows from 0.62 of its size with the appear factor.
void DialView::drawFace(Canvas& canvas, double e) const {
    const double side = (e * 0.38 + 0.62) * 290;
    const Rect square{centre().x - side / 2, centre().y - side / 2, side, side};
    const Path face = Path::roundedRect(square, 30, 30);
    canvas.saveState();
    canvas.clip(face);
    canvas.drawLinearGradient(square, Color{0.13, 0.13, 0.14}.withAlpha(0.97 * e),
                              Color{0.07, 0.07, 0.08}.withAlpha(0.97 * e), -90);
    canvas.restoreState();
    canvas.stroke(face, stroke.withAlpha(0.55 * e), 1);
}

void DialView::drawRing(Canvas& canvas, double e) const {
    canvas.stroke(Path::circle(centre(), ringR), off.withAlpha(0.3 * e), 1);
}

// Thirty ticks, every third one long and brighter, standing at a position's angle.
void DialView::drawTickScale(Canvas& canvas, double e) const {
    for (int j = 0; j < 30; ++j) {
        const double a = 12 * j * radiansPerDegree;
        const bool major = j % 3 == 0;
        const Path tick = Path::line(polar(centre(), a, 120), polar(centre(), a, major ? 127 : 124));
        if (major) {
            canvas.stroke(tick, dim.withAlpha(0.5 * e), 1.5);
        } else {
            canvas.stroke(tick, off.withAlpha(0.3 * e), 1);
        }
    }
}

void DialView::drawNeedle(Canvas& canvas, double e) const {
    const Path needle = Path::line(polar(centre(), needleAng, innerDead), polar(centre(), needleAng, 90));
    canvas.stroke(needle, accent.withAlpha(0.85 * e), 2);
}

void DialView::drawPositions(Canvas& canvas, double e) const {
    for (std::int64_t k = 1; k <= total; ++k) drawPosition(canvas, k, e);
}

// A disc that flies out to the ring and bobs in a wave running round the dial; the hovered one
// is larger, pulses and has a halo.
void DialView::drawPosition(Canvas& canvas, std::int64_t k, double e) const {
    const double s = segmentFactor(t, k);
    const double a = positionAngle(k);
    const double r = (s * 0.58 + 0.42) * ringR + 2.4 * std::sin(2 * a + 2.2 * clock);
    const Point p = polar(centre(), a, r);
    const std::string label = k == 10 ? "0" : std::to_string(k);

    if (k == hovered && isAvailable(k)) {
        const double radius = 22 * (1 + 0.04 * std::sin(6 * clock));
        const Path disc = Path::circle(p, radius);
        canvas.fill(Path::oval(disc.rect.insetBy(-9, -9)), accent.withAlpha(0.22 * e));
        canvas.fill(disc, accent);
        drawCentred(canvas, label, {Font::monospaced(17, FontWeight::Bold), Color::black().withAlpha(s), {}}, p);
        return;
    }
    const bool availableHere = isAvailable(k);
    canvas.fill(Path::circle(p, 16), off.withAlpha(availableHere ? s : 0.4 * s));
    drawCentred(canvas, label,
                {Font::monospaced(14, FontWeight::Medium), dim.withAlpha(availableHere ? s : 0.35 * s), {}}, p);
}

void DialView::drawTabs(Canvas& canvas, double e) const {
    const auto [dl, desk] = tabRects();
    drawTab(canvas, dl, "DL", sourceTab == 0, e);
    drawTab(canvas, desk, "DESK", sourceTab == 1, e);
}

void DialView::drawTab(Canvas& canvas, Rect rect, const std::string& label, bool active, double e) const {
    const Path path = Path::roundedRect(rect, 5, 5);
    if (active) {
        canvas.fill(path, accent.withAlpha(e));
    } else {
        canvas.stroke(path, off.withAlpha(0.55 * e), 1);
    }
    const Color text = active ? Color::black() : dim;
    drawCentred(canvas, label, {Font::monospaced(9.5, FontWeight::Bold), text.withAlpha(e), 0.5}, rect.mid());
}

void DialView::drawCentreNumber(Canvas& canvas, double e) const {
    const Font font = Font::monospaced(38, FontWeight::Bold);
    const Point at{centre().x, centre().y + 6};
    if (hasValidHover()) {
        drawCentred(canvas, std::to_string(hovered), {font, accent.withAlpha(e), {}}, at);
    } else {
        drawCentred(canvas, "\u2014", {font, dim.withAlpha(e), {}}, at);
    }
}

void DialView::drawCaption(Canvas& canvas, double e) const {
    const Point at{centre().x, centre().y - 26};
    const Color color = dim.withAlpha(0.9 * e);
    if (hasValidHover()) {
        drawCentred(canvas, "ทาวี " + std::to_string(hovered) + " ไฟล์", {thaiFont(canvas, 12), color, {}}, at);
    } else {
        drawCentred(canvas, "TAVI", {Font::system(10, FontWeight::Bold), color, 4}, at);
    }
}

void DialView::drawStripOrCredit(Canvas& canvas, double e) const {
    if (hasValidHover() && !thumbs.empty()) {
        drawThumbStrip(canvas, hovered, centre().y - 54, e);
    } else {
        drawCredit(canvas, e);
    }
}

// The newest `count` thumbnails, at most six, newest at the right end, then "+N" for the rest.
void DialView::drawThumbStrip(Canvas& canvas, std::int64_t count, double y, double e) const {
    const std::int64_t n = std::min(count, static_cast<std::int64_t>(thumbs.size()));
    if (n < 1) return;
    const std::int64_t shown = std::min<std::int64_t>(n, 6);
    const std::int64_t overflow = n - shown;
    const double width = 22.0 * shown + 4.0 * (shown - 1) + (overflow > 0 ? 22 : 0);
    double x = centre().x - width / 2;
    for (std::int64_t i = shown - 1; i >= 0; --i) {
        const Rect square{x, y - 11, 22, 22};
        const Path frame = Path::roundedRect(square, 4, 4);
        canvas.saveState();
        canvas.clip(frame);
        canvas.drawImage(thumbs[static_cast<std::size_t>(i)], square, e);
        canvas.restoreState();
        canvas.stroke(frame, off.withAlpha(0.6 * e), 1);
        x += 26;
    }
    if (overflow > 0) {
        drawCentred(canvas, std::string("+").append(std::to_string(overflow)),
                    {Font::monospaced(11, FontWeight::Bold), dim.withAlpha(e), {}}, {x + 11, y});
    }
}

void DialView::drawCredit(Canvas& canvas, double e) const {
    drawCentred(canvas, "designed by velumar", {Font::system(7.5, FontWeight::Medium), off.withAlpha(0.7 * e), 1},
                {centre().x, centre().y - 56});
}

// Two rings that grow from the dead centre past the panel's edge, the second trailing.
void DialView::drawRipple(Canvas& canvas) const {
    if (ripple < 0) return;
    for (const double progress : {ripple, std::max(ripple - 0.28, 0.0)}) {
        canvas.stroke(Path::circle(centre(), innerDead + 182 * progress), accent.withAlpha(0.85 * (1 - progress)), 3);
    }
}

// The first installed of the Thai typefaces the dial was designed with, else the system font.
Font DialView::thaiFont(Canvas& canvas, double size) const {
    for (const char* name : {"IBMPlexSansThai-SemiBold", "SukhumvitSet-Bold", "NotoSansThai-Bold"}) {
        if (canvas.hasFont(name, size)) return Font::named(name, size);
    }
    return Font::system(size, FontWeight::Semibold);
}

}  // namespace tavi
