#pragma once

#include "platform/Drawing.h"
#include "platform/Windowing.h"

namespace tavi {

// The drawn heading of the status menu: the title with an orange dot at the right edge, and the
// Thai subtitle. Draws only; no background, so the menu's own shows through.
class MenuHeaderView : public View {
public:
    MenuHeaderView();

    const Color accent{1.0, 0.33, 0.0, 1.0};

    void draw(Canvas& canvas) override;

private:
    static Font subtitleFont(Canvas& canvas);
};

}  // namespace tavi
