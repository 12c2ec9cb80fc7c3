#pragma once

#include <QColor>
#include <QImage>
#include <optional>

namespace tavi::QtTrayColors {

// The contrast ratio of two colours as WCAG defines it, from 1 (none) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);
// Black or white, whichever stands out more on `background`: at least 4.5:1 on any colour.
QColor glyphColorOn(const QColor& background);
// The mean colour of the strips above and below where the title's glyphs sit in an icon of
// that size (their top and bottom fifths): the tray's background behind the icon.
std::optional<QColor> backgroundAroundGlyph(const QImage& icon);

}  // namespace tavi::QtTrayColors
