/*
 * Looks shaped text up in a map that lives as long as the process. A miss lays the text out and
 * stores the result; a hit returns the stored entry. Anything that affects a layout must be part
 * of the key, or unlike layouts would share one entry.
 */
#include "platform/qt/QtTextLayouts.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QTextLayout>
#include <tuple>

#include "platform/qt/QtFonts.h"
#include "platform/qt/QtMainThread.h"

namespace tavi {
namespace {

// Texts come from a small set (labels, numbers, captions); more than this means something is
// drawing many different strings, and starting over keeps the memory bounded.
constexpr std::size_t capacity = 256;

QtTextLayouts::Layout layOut(const std::string& text, const TextStyle& style, const QPaintDevice& device) {
    QFont font = QtFonts::qfont(style.font, device);
    if (style.kern) font.setLetterSpacing(QFont::AbsoluteSpacing, *style.kern);
    const QString string = QString::fromStdString(text);
    const QFontMetricsF metrics(font, &device);
    // QTextLayout takes a non-const device pointer, hence the cast.
    QTextLayout layout(string, font, const_cast<QPaintDevice*>(&device));
    layout.beginLayout();
    // No line width is set, so this one line takes the whole text unwrapped.
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return {
        {metrics.horizontalAdvance(string), metrics.height()}, metrics.descent(), line.ascent(), layout.glyphRuns()};
}

}  // namespace

bool QtTextLayouts::Key::operator<(const Key& o) const {
    return std::tie(text, font.kind, font.name, font.size, font.weight, kern, dpi) <
           std::tie(o.text, o.font.kind, o.font.name, o.font.size, o.font.weight, o.kern, o.dpi);
}

const QtTextLayouts::Layout& QtTextLayouts::of(const std::string& text, const TextStyle& style,
                                               const QPaintDevice& device) {
    assertMainThread();
    static std::map<Key, Layout> layouts;
    Key key{text, style.font, style.kern, device.logicalDpiY()};
    auto it = layouts.find(key);
    if (it == layouts.end()) {
        // With 256 entries held, the next new key empties the map and goes in alone, which is why
        // an earlier reference may dangle.
        if (layouts.size() >= capacity) layouts.clear();
        it = layouts.emplace(std::move(key), layOut(text, style, device)).first;
    }
    return it->second;
}

}  // namespace tavi
