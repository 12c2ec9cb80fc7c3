/*
 * Checks that a renderer which keeps work from earlier frames draws the same pixels as one that
 * starts from nothing. One test plays a scripted series of view changes on two equal views,
 * renders the first with a long-lived QtViewRenderer and the second with a new one each frame, and
 * compares the images. The other renders an unchanged view three times. Both also read the
 * canvas's count of reused operations, since equal pixels alone would not show that reuse took
 * place.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <memory>
#include <vector>

#include "dial/DialView.h"
#include "platform/qt/QtImageData.h"
#include "platform/qt/QtViewRenderer.h"
#include "support/DesktopTest.h"

namespace tavi {
namespace {

std::vector<Image> thumbnails(int count) {
    std::vector<Image> images;
    for (int i = 0; i < count; ++i) {
        QImage image(88, 88, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromHsv(36 * i, 150, 230));
        images.push_back(QtImageData::make(image));
    }
    return images;
}

// A dial's life, frame by frame, each frame changing the view the way ticks and input do.
std::vector<std::function<void(DialView&)>> life() {
    std::vector<std::function<void(DialView&)>> frames;
    auto ticks = [&](int n, std::function<void(DialView&)> change) {
        for (int i = 0; i < n; ++i) frames.push_back(change);
    };
    // Twelve steps of 0.1 overshoot 1, so the clamp holds t there by the end and the last tick
    // moves only the clock.
    ticks(12, [](DialView& v) { v.t = std::min(v.t + 0.1, 1.0), v.clock += 0.032; });
    ticks(3, [](DialView& v) { v.clock += 0.032; });
    ticks(3, [](DialView&) {});                    // nothing changes at all
    ticks(1, [](DialView& v) { v.hovered = 3; });  // the needle appears
    ticks(40, [](DialView&) {});                   // ... and settles while nothing else moves
    ticks(1, [](DialView& v) { v.hovered = 8; });
    ticks(5, [](DialView& v) { v.clock += 0.032; });
    ticks(1, [](DialView& v) { v.sourceTab = 1; });
    // The list drops from ten to two while hovered is still 8, so frames are also drawn with
    // hovered past its end.
    ticks(2, [](DialView& v) { v.thumbs.resize(2); });
    ticks(1, [](DialView& v) { v.hovered = 0; });
    ticks(4, [](DialView& v) { v.dismissing = true, v.t = std::max(v.t - 0.14, 0.0); });
    ticks(1, [](DialView& v) { v.t = 1, v.dismissing = false, v.committed = 3, v.ripple = 0; });
    ticks(5, [](DialView& v) { v.ripple = std::min(v.ripple + 0.06, 1.0); });
    return frames;
}

TEST(QtPrefixReusingCanvas, EveryFrameHasThePixelsOfDrawingItAfresh) {
    test::desktopPlatform();
    auto reusing = std::make_shared<DialView>(Rect{0, 0, 320, 320});
    auto fresh = std::make_shared<DialView>(Rect{0, 0, 320, 320});
    for (DialView* view : {reusing.get(), fresh.get()}) {
        view->available = 9;
        view->thumbs = thumbnails(10);
    }
    QtViewRenderer renderer(2);
    std::size_t reused = 0;
    int frame = 0;
    for (const auto& change : life()) {
        change(*reusing);
        change(*fresh);
        const QImage& drawn = renderer.render(*reusing);
        reused += renderer.canvas().reusedOperations();
        // A new renderer has no earlier frame to draw on, so its image is the reference for this
        // one.
        QtViewRenderer afresh(2);
        ASSERT_EQ(drawn, afresh.render(*fresh)) << "frame " << frame;
        ++frame;
    }
    // Still frames reuse their face, ring and tick scale (and the needle once it has settled).
    EXPECT_GT(reused, 100u);
}

TEST(QtPrefixReusingCanvas, AnIdenticalFrameIsCopiedWhole) {
    test::desktopPlatform();
    auto view = std::make_shared<DialView>(Rect{0, 0, 320, 320});
    view->t = 1;
    QtViewRenderer renderer(2);
    // Taken by value, so the comparison below uses the first frame as it was, whatever the later
    // renders draw.
    const QImage first = renderer.render(*view);
    renderer.render(*view);
    EXPECT_EQ(renderer.canvas().reusedOperations(), 0u);  // nothing kept yet: the first frame ran whole
    const QImage& third = renderer.render(*view);
    EXPECT_GT(renderer.canvas().reusedOperations(), 40u);
    EXPECT_EQ(third, first);
}

}  // namespace
}  // namespace tavi
