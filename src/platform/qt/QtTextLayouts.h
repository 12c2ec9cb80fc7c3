#pragma once

#include <QGlyphRun>
#include <QList>
#include <map>
#include <optional>
#include <string>

#include "platform/Drawing.h"
#include "platform/Geometry.h"

class QPaintDevice;

namespace tavi {

// Text shaped once and kept: a label drawn at every frame is measured and laid out the first
// time only. Kept by text, font, kern and device resolution; the colour is the painter's.
class QtTextLayouts {
public:
    struct Layout {
        Size box;               // the measured box: advance width by ascent plus descent
        double descent = 0;     // from the box's bottom up to the baseline
        double lineAscent = 0;  // from the top of the glyph runs' line down to the baseline
        QList<QGlyphRun> glyphs;
    };

    // The layout, valid until the next call. Main thread only.
    static const Layout& of(const std::string& text, const TextStyle& style, const QPaintDevice& device);

private:
    struct Key {
        std::string text;
        Font font;
        std::optional<double> kern;
        int dpi;
        bool operator<(const Key& other) const;
    };
};

}  // namespace tavi
