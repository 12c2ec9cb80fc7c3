#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

namespace tavi {

// What an embedding (XEmbed) tray shows around its icons, which only the display's own protocol
// tells and Qt does not expose; the session's backend provides it.
class QtTrayLook {
public:
    virtual ~QtTrayLook() = default;
    // The foreground the tray asks its icons to draw in, if it says.
    virtual std::optional<QColor> foreground() = 0;
    // What the screen shows in `rect` (device pixels); null when it cannot be read.
    virtual QImage grab(const QRect& rect) = 0;
};

// Makes the session's tray look, which calls `onChange` whenever the tray or what shows through
// it may look different. Empty where the session has no embedding trays.
using QtTrayLookFactory = std::function<std::unique_ptr<QtTrayLook>(std::function<void()> onChange)>;

}  // namespace tavi
