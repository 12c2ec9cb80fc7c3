#include <cmath>

#include "dial/DialView.h"
#include "dial/DigitKey.h"
#include "platform/Events.h"
#include "platform/Platform.h"
#include "sound/Sound.h"

namespace tavi {

void DialView::mouseMoved(const Event& event) {
    const Point p = event.location;
    if (std::hypot(p.x - centre().x, p.y - centre().y) > outR) {
        startDismissal();
        return;
    }
    const auto [dl, desk] = tabRects();
    if (dl.contains(p) || desk.contains(p)) {
        if (hovered != 0) {
            hovered = 0;
            setNeedsDisplay();
        }
        return;
    }
    const std::int64_t k = index(p);
    if (k == hovered) return;
    hovered = k;
    if (isAvailable(k)) {
        Sound::shared().play("tick");
        platform().haptics().perform(HapticPattern::Alignment, HapticTime::Now);
    }
    setNeedsDisplay();
}

void DialView::mouseExited(const Event&) { startDismissal(); }

// Clicks ignore the leave radius and the dial's state: an available position is chosen even
// while dismissing or during the ripple of an earlier choice.
void DialView::mouseDown(const Event& event) {
    const Point p = event.location;
    const auto [dl, desk] = tabRects();
    if (dl.contains(p)) {
        if (sourceTab != 0) report(onSwitchSource, std::int64_t{0});
        return;
    }
    if (desk.contains(p)) {
        if (sourceTab != 1) report(onSwitchSource, std::int64_t{1});
        return;
    }
    const std::int64_t k = index(p);
    if (isAvailable(k)) {
        choose(k);
    } else {
        startDismissal();
    }
}

// Digits choose like clicks; "0" is position 10, as its label shows. Escape only arrives here
// when the session's key monitor is missing.
void DialView::keyDown(const Event& event) {
    if (event.keyCode == KeyCode::Escape) {
        report(onCancel);
        return;
    }
    const auto number = parseDigitKey(event.charactersIgnoringModifiers);
    if (!number) return;
    const std::int64_t k = *number == 0 ? 10 : *number;
    if (isAvailable(k)) choose(k);
}

void DialView::choose(std::int64_t k) {
    committed = k;
    ripple = 0;
    Sound::shared().play("pick");
    platform().haptics().perform(HapticPattern::LevelChange, HapticTime::Now);
}

void DialView::startDismissal() {
    if (committed >= 1 || dismissing) return;
    dismissing = true;
    Sound::shared().play("off");
}

}  // namespace tavi
