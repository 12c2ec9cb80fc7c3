#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Drawing.h"
#include "platform/MainQueue.h"
#include "platform/Windowing.h"

namespace tavi {

// The round chooser of the dial panel: ten positions around a ring, two source tabs, and the
// 60 Hz clock of its appear, dismiss and commit animations. It reports a chosen count, a
// cancellation or a source switch through callbacks and touches nothing else.
// Lives in a shared_ptr so its timer can hold it weakly.
class DialView : public View, public std::enable_shared_from_this<DialView> {
public:
    explicit DialView(Rect frame);

    // Set by the session.
    std::function<void(std::int64_t)> onCommit;
    std::function<void()> onCancel;
    std::int64_t available = 10;
    std::string sourceLabel = "DOWNLOADS";
    std::int64_t sourceTab = 0;
    std::function<void(std::int64_t)> onSwitchSource;
    std::vector<Image> thumbs;

    // The view's own constants and state; the state is public so previews and tests can pose a
    // frame.
    static constexpr std::int64_t total = 10;
    static constexpr Color bg{0.1, 0.1, 0.1, 0.96};  // the face's flat colour; it is drawn as a gradient
    static constexpr Color stroke{0.3, 0.3, 0.3, 1};
    static constexpr Color dim{0.55, 0.55, 0.55, 1};
    static constexpr Color accent{1.0, 0.33, 0.0, 1};
    static constexpr Color off{0.22, 0.22, 0.22, 1};
    std::int64_t hovered = 0;
    double t = 0;
    double ripple = -1;
    std::int64_t committed = 0;
    bool dismissing = false;
    std::unique_ptr<Timer> timer;
    double clock = 0;
    double needleAng = std::numeric_limits<double>::quiet_NaN();
    static constexpr double outR = 152;
    static constexpr double ringR = 112;
    static constexpr double innerDead = 34;

    // Starts (or restarts) the show: resets the animation, plays "open", starts the clock.
    void appear();
    // The (DL, DESK) tab rectangles for the current bounds.
    std::pair<Rect, Rect> tabRects() const;
    // The position under a point: 0 in the dead centre, else 1..10 by angle, however far out.
    std::int64_t index(Point at) const;
    // One step of the animation clock.
    void tick();

    void mouseMoved(const Event& event) override;
    void mouseExited(const Event& event) override;
    void mouseDown(const Event& event) override;
    void keyDown(const Event& event) override;
    bool acceptsFirstResponder() const override { return true; }
    void draw(Canvas& canvas) override;

private:
    Point centre() const { return bounds().mid(); }
    bool isAvailable(std::int64_t k) const { return k >= 1 && k <= available; }
    bool hasValidHover() const { return isAvailable(hovered); }
    void choose(std::int64_t k);
    void startDismissal();
    void easeNeedle();
    // Callbacks run from a copy and nothing of the view is touched afterwards: the session may
    // release the view from inside one.
    template <class Callback, class... Args> static void report(Callback callback, Args... args) {
        if (callback) callback(args...);
    }

    void drawFace(Canvas& canvas, double e) const;
    void drawRing(Canvas& canvas, double e) const;
    void drawTickScale(Canvas& canvas, double e) const;
    void drawNeedle(Canvas& canvas, double e) const;
    void drawPositions(Canvas& canvas, double e) const;
    void drawPosition(Canvas& canvas, std::int64_t k, double e) const;
    void drawTabs(Canvas& canvas, double e) const;
    void drawTab(Canvas& canvas, Rect rect, const std::string& label, bool active, double e) const;
    void drawCentreNumber(Canvas& canvas, double e) const;
    void drawCaption(Canvas& canvas, double e) const;
    void drawStripOrCredit(Canvas& canvas, double e) const;
    void drawThumbStrip(Canvas& canvas, std::int64_t count, double y, double e) const;
    void drawCredit(Canvas& canvas, double e) const;
    void drawRipple(Canvas& canvas) const;
    Font thaiFont(Canvas& canvas, double size) const;
};

}  // namespace tavi
