#pragma once

#include <string>

namespace tavi {

enum class FontWeight { Regular, Medium, Semibold, Bold };

// A font by kind: the system font, the monospaced system font, or a typeface by its
// PostScript name (which may not be installed: ask the canvas first).
struct Font {
    enum class Kind { System, Monospaced, Named };

    Kind kind = Kind::System;
    std::string name;
    double size = 13;
    FontWeight weight = FontWeight::Regular;

    static Font system(double size, FontWeight w) { return {Kind::System, {}, size, w}; }
    static Font monospaced(double size, FontWeight w) { return {Kind::Monospaced, {}, size, w}; }
    static Font named(std::string postScriptName, double size) {
        return {Kind::Named, std::move(postScriptName), size, FontWeight::Regular};
    }
    friend bool operator==(const Font&, const Font&) = default;
};

}  // namespace tavi
