/*
 * Keeps the dial's time and geometry. appear() starts a repeating timer whose tick() moves one
 * animation per step: the fade factor t while nothing is committed, the ripple afterwards. The
 * input code steers it by setting committed or dismissing, and each tick asks for a redraw that
 * reads the new values.
 */
#include "dial/DialView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Platform.h"
#include "sound/Sound.h"

namespace tavi {

DialView::DialView(Rect frame) : View(frame) {}

void DialView::appear() {
    t = 0;
    ripple = -1;
    committed = 0;
    hovered = 0;
    Sound::shared().play("open");
    if (timer) timer->invalidate();
    std::weak_ptr<DialView> weak = weak_from_this();
    timer = platform().mainQueue().repeating(1.0 / 60, [weak] {
        if (auto self = weak.lock()) self->tick();
    });
}

std::pair<Rect, Rect> DialView::tabRects() const {
    const Point c = centre();
    return {{c.x - 47, c.y + 44, 44, 19}, {c.x + 3, c.y + 44, 44, 19}};
}

std::int64_t DialView::index(Point at) const {
    const double dx = at.x - centre().x;
    const double dy = at.y - centre().y;
    if (std::hypot(dx, dy) < innerDead) return 0;
    double degrees = std::atan2(dx, dy) * 180 / std::numbers::pi;
    if (degrees < 0) degrees += 360;
    const auto k = static_cast<std::int64_t>(std::round(degrees / 36));
    // The modulo folds the last half step back to the top: 350 degrees rounds to k = 10, which
    // gives position 1, not 11.
    return k % total + 1;
}

void DialView::tick() {
    clock += 0.032;
    bool cancelled = false;
    bool chosen = false;
    if (committed < 1) {
        if (!dismissing) {
            t = std::min(t + 0.1, 1.0);
        } else {
            t = std::max(t - 0.14, 0.0);
            cancelled = t == 0;
        }
    } else {
        ripple = std::min(ripple + 0.06, 1.0);
        chosen = ripple == 1;
    }
    setNeedsDisplay();
    // The timer stops before either callback runs, so a finished animation reports once.
    if ((cancelled || chosen) && timer) timer->invalidate();
    if (cancelled) report(onCancel);
    if (chosen) report(onCommit, committed);
}

// Turns 35 % of the short way towards the hovered position, or jumps there the first time.
void DialView::easeNeedle() {
    const double target = static_cast<double>(hovered - 1) * 36 * std::numbers::pi / 180;
    const double current = std::isnan(needleAng) ? target : needleAng;
    double d = target - current;
    while (d > std::numbers::pi) d -= 2 * std::numbers::pi;
    while (d < -std::numbers::pi) d += 2 * std::numbers::pi;
    // With the needle at 324 degrees and position 1 hovered, d wraps from -324 to 36, so it moves
    // 12.6 degrees forward.
    needleAng = current + 0.35 * d;
}

}  // namespace tavi
