#pragma once

#include <string>

#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/Image.h"
#include "platform/Path.h"
#include "platform/Rect.h"
#include "platform/Size.h"
#include "platform/TextStyle.h"

namespace tavi {

// Immediate-mode drawing in the view's coordinates (origin bottom left, y up).
class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void saveState() = 0;
    virtual void restoreState() = 0;
    // Intersects the clip with the path's area until the matching restore.
    virtual void clip(const Path& path) = 0;
    virtual void fill(const Path& path, const Color& color) = 0;
    virtual void stroke(const Path& path, const Color& color, double lineWidth) = 0;
    // Fills `rect` with a two-colour linear gradient; at -90 degrees `from` runs along the top edge.
    virtual void drawLinearGradient(const Rect& rect, const Color& from, const Color& to, double angleDegrees) = 0;

    // Whether the typeface with that PostScript name can be had at that size.
    virtual bool hasFont(const std::string& postScriptName, double size) = 0;
    virtual Size measureText(const std::string& text, const TextStyle& style) = 0;
    // Draws with the text's bounding box starting at `origin` (its bottom left).
    virtual void drawText(const std::string& text, const TextStyle& style, Point origin) = 0;
    // Draws the whole image scaled into `rect` at opacity `fraction`, high-quality interpolation.
    virtual void drawImage(const Image& image, const Rect& rect, double fraction) = 0;

    // The appearance's text colours.
    virtual Color labelColor() const = 0;
    virtual Color secondaryLabelColor() const = 0;
};

}  // namespace tavi
