/*
 * Picks black or white for a glyph by averaging the pixels around it and comparing luminance
 * contrast against that mean.
 */
#include "platform/qt/QtTrayColors.h"

#include <cmath>

namespace tavi::QtTrayColors {
namespace {

// Undoes the sRGB transfer curve, which is a straight line near black and a power curve above.
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor& c) {
    const QColor rgb = c.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // The lighter colour goes on top, so argument order does not matter: white and black give 1.05
    // / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor glyphColorOn(const QColor& background) {
    const QColor white(Qt::white), black(Qt::black);
    return contrastRatio(white, background) >= contrastRatio(black, background) ? white : black;
}

std::optional<QColor> backgroundAroundGlyph(const QImage& icon) {
    // Whole rows: a 22-pixel icon gives 4, so rows 0 to 3 and 18 to 21 count; under 5 pixels high
    // there is no strip and no colour.
    const int strip = icon.height() / 5;
    if (strip == 0 || icon.width() == 0) return std::nullopt;
    double red = 0, green = 0, blue = 0;
    int count = 0;
    for (int y = 0; y < icon.height(); ++y) {
        if (y >= strip && y < icon.height() - strip) continue;
        for (int x = 0; x < icon.width(); ++x) {
            const QColor c = icon.pixelColor(x, y);
            red += c.redF();
            green += c.greenF();
            blue += c.blueF();
            ++count;
        }
    }
    return QColor::fromRgbF(float(red / count), float(green / count), float(blue / count));
}

}  // namespace tavi::QtTrayColors
