#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "platform/Geometry.h"

// What views draw with: colours, fonts, text styles, paths, images and the canvas.

namespace tavi {

// sRGB with alpha.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // Alphas above 1 count as 1.
    Color withAlpha(double a) const { return {red, green, blue, std::clamp(a, 0.0, 1.0)}; }
    static Color black() { return {0, 0, 0, 1}; }
    friend bool operator==(const Color&, const Color&) = default;
};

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

// The attributes of a run of text; `kern` is extra space after each character, in points.
struct TextStyle {
    Font font;
    Color color;
    std::optional<double> kern;
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// A drawing path: a rounded rectangle, the oval inscribed in a rectangle, or a line segment.
struct Path {
    enum class Kind { RoundedRect, Oval, Line };

    Kind kind = Kind::Oval;
    Rect rect;
    double radiusX = 0;
    double radiusY = 0;
    Point from;
    Point to;

    static Path roundedRect(Rect r, double rx, double ry) { return {Kind::RoundedRect, r, rx, ry, {}, {}}; }
    static Path oval(Rect r) { return {Kind::Oval, r, 0, 0, {}, {}}; }
    static Path circle(Point centre, double radius) {
        return oval({centre.x - radius, centre.y - radius, 2 * radius, 2 * radius});
    }
    static Path line(Point a, Point b) { return {Kind::Line, {}, 0, 0, a, b}; }
    friend bool operator==(const Path&, const Path&) = default;
};

// What a backend keeps behind an image: its own pixels or a recorded tag.
class ImageData {
public:
    virtual ~ImageData() = default;
    virtual Size pixelSize() const = 0;
};

// An immutable, cheaply copied image handle. A default-made image has no representation.
class Image {
public:
    Image() = default;
    explicit Image(std::shared_ptr<const ImageData> data) : data_(std::move(data)) {}

    bool isEmpty() const { return data_ == nullptr; }
    const ImageData* data() const { return data_.get(); }
    template <class T> const T* as() const { return dynamic_cast<const T*>(data_.get()); }
    friend bool operator==(const Image& a, const Image& b) { return a.data_ == b.data_; }

private:
    std::shared_ptr<const ImageData> data_;
};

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
