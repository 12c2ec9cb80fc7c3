/*
 * Maps the core's font descriptions to QFonts. qfont picks a base font by kind, then replaces its
 * size with one computed for the device. A named face goes through fontconfig, which turns the
 * PostScript name into the family and style that QFontDatabase asks for. The results are kept in a
 * main-thread-only map, which hasPostScriptName shares.
 */
#include "platform/qt/QtFonts.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QPaintDevice>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "platform/qt/QtMainThread.h"

namespace tavi::QtFonts {
namespace {

struct Face {
    QString family;
    QString style;
};

// Asks fontconfig for the face, not for its best match: listing never substitutes another font.
std::optional<Face> lookUp(const std::string& postScriptName) {
    using PatternPtr = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;
    using ObjectSetPtr = std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)>;
    using FontSetPtr = std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)>;

    // Each fontconfig object is owned by a unique_ptr with its own destroy function, so every
    // return below frees them.
    PatternPtr pattern(FcPatternCreate(), FcPatternDestroy);
    FcPatternAddString(pattern.get(), FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(postScriptName.c_str()));
    ObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, nullptr), FcObjectSetDestroy);
    // A null configuration means fontconfig's current one.
    FontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()), FcFontSetDestroy);
    if (!fonts) return std::nullopt;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* name = nullptr;
        FcChar8* family = nullptr;
        FcChar8* style = nullptr;
        // Compared again byte for byte, so that only the exact name counts.
        if (FcPatternGetString(fonts->fonts[i], FC_POSTSCRIPT_NAME, 0, &name) != FcResultMatch ||
            postScriptName != reinterpret_cast<const char*>(name))
            continue;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
            FcPatternGetString(fonts->fonts[i], FC_STYLE, 0, &style) != FcResultMatch)
            continue;
        // The strings belong to the font set, which is freed on return; fromUtf8 copies them
        // first.
        return Face{QString::fromUtf8(reinterpret_cast<const char*>(family)),
                    QString::fromUtf8(reinterpret_cast<const char*>(style))};
    }
    return std::nullopt;
}

// Installed fonts are read once per process, as Qt's own font database does. Drawing happens on
// the main thread only.
const std::optional<Face>& face(const std::string& postScriptName) {
    assertMainThread();
    static std::map<std::string, std::optional<Face>, std::less<>> known;
    auto it = known.find(postScriptName);
    // A name that is not found is stored as nullopt, so it is not looked up again. Map entries do
    // not move, so a returned reference stays valid when later names are added.
    if (it == known.end()) it = known.emplace(postScriptName, lookUp(postScriptName)).first;
    return it->second;
}

QFont::Weight qweight(FontWeight weight) {
    switch (weight) {
        case FontWeight::Regular: return QFont::Normal;
        case FontWeight::Medium: return QFont::Medium;
        case FontWeight::Semibold: return QFont::DemiBold;
        case FontWeight::Bold: return QFont::Bold;
    }
    return QFont::Normal;
}

QFont baseFont(const Font& font) {
    switch (font.kind) {
        case Font::Kind::System: {
            QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
            f.setWeight(qweight(font.weight));
            return f;
        }
        case Font::Kind::Monospaced: {
            QFont f(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
            f.setStyleHint(QFont::Monospace);
            f.setWeight(qweight(font.weight));
            return f;
        }
        case Font::Kind::Named:
            // The style already carries the weight, so font.weight is not applied here.
            // QFontDatabase::font takes whole points of at least 1, so 12.5 is passed as 12 until
            // qfont sets the exact size.
            if (const auto& found = face(font.name))
                return QFontDatabase::font(found->family, found->style, std::max(1, static_cast<int>(font.size)));
            return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    }
    return {};
}

}  // namespace

bool hasPostScriptName(const std::string& postScriptName) { return face(postScriptName).has_value(); }

QFont qfont(const Font& font, const QPaintDevice& device) {
    QFont f = baseFont(font);
    // A point is 1/72 inch: size 12 on a device of 96 units per inch becomes 9 points, which is 12
    // units again.
    f.setPointSizeF(font.size * 72.0 / device.logicalDpiY());
    return f;
}

}  // namespace tavi::QtFonts
