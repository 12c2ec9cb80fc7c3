/*
 * Paints the status menu's heading in a fixed 250 by 50 view, with title and accent dot on one
 * line and the subtitle on another.
 */
#include "app/MenuHeaderView.h"

#include "platform/Drawing.h"

namespace tavi {

MenuHeaderView::MenuHeaderView() : View({0, 0, 250, 50}) {}

void MenuHeaderView::draw(Canvas& canvas) {
    const double width = bounds().width;
    const double height = bounds().height;
    // At a height of 50, the title and dot get y = 26 and the subtitle 8.
    const double y = height - 24;

    canvas.drawText("TAVI — 01", {Font::monospaced(13, FontWeight::Bold), canvas.labelColor(), 1.5}, {14, y});
    canvas.fill(Path::oval({width - 14 - 10, y, 10, 10}), accent);
    canvas.drawText("เขย่าเมาส์เพื่อทาวีไฟล์ล่าสุด", {subtitleFont(canvas), canvas.secondaryLabelColor(), std::nullopt},
                    {14, height - 42});
}

Font MenuHeaderView::subtitleFont(Canvas& canvas) {
    // The first font the canvas has at this size wins; otherwise the system font serves.
    for (const char* name : {"IBMPlexSansThai-Medium", "SukhumvitSet-Medium"})
        if (canvas.hasFont(name, 11)) return Font::named(name, 11);
    return Font::system(11, FontWeight::Regular);
}

}  // namespace tavi
