#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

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

// A canvas that turns every drawing call into a value and hands it to `record`: the base of the
// canvases that keep what they are asked to draw (the simulated platform's recorder, the
// desktop's prefix-reusing canvas). Fonts, measuring and colours stay with the subclass.
class OperationCanvas : public Canvas {
public:
    struct SaveState {
        friend bool operator==(const SaveState&, const SaveState&) = default;
    };
    struct RestoreState {
        friend bool operator==(const RestoreState&, const RestoreState&) = default;
    };
    struct Clip {
        Path path;
        friend bool operator==(const Clip&, const Clip&) = default;
    };
    struct Fill {
        Path path;
        Color color;
        friend bool operator==(const Fill&, const Fill&) = default;
    };
    struct Stroke {
        Path path;
        Color color;
        double lineWidth;
        friend bool operator==(const Stroke&, const Stroke&) = default;
    };
    struct Gradient {
        Rect rect;
        Color from;
        Color to;
        double angleDegrees;
        friend bool operator==(const Gradient&, const Gradient&) = default;
    };
    struct Text {
        std::string text;
        TextStyle style;
        Point origin;
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct ImageDraw {
        Image image;
        Rect rect;
        double fraction;
        friend bool operator==(const ImageDraw&, const ImageDraw&) = default;
    };
    using Operation = std::variant<SaveState, RestoreState, Clip, Fill, Stroke, Gradient, Text, ImageDraw>;

    // Makes the call that `operation` stands for on `canvas`.
    static void replay(const Operation& operation, Canvas& canvas) {
        std::visit(
            [&canvas](const auto& op) {
                using Op = std::decay_t<decltype(op)>;
                if constexpr (std::is_same_v<Op, SaveState>) canvas.saveState();
                if constexpr (std::is_same_v<Op, RestoreState>) canvas.restoreState();
                if constexpr (std::is_same_v<Op, Clip>) canvas.clip(op.path);
                if constexpr (std::is_same_v<Op, Fill>) canvas.fill(op.path, op.color);
                if constexpr (std::is_same_v<Op, Stroke>) canvas.stroke(op.path, op.color, op.lineWidth);
                if constexpr (std::is_same_v<Op, Gradient>)
                    canvas.drawLinearGradient(op.rect, op.from, op.to, op.angleDegrees);
                if constexpr (std::is_same_v<Op, Text>) canvas.drawText(op.text, op.style, op.origin);
                if constexpr (std::is_same_v<Op, ImageDraw>) canvas.drawImage(op.image, op.rect, op.fraction);
            },
            operation);
    }

    void saveState() override { record(SaveState{}); }
    void restoreState() override { record(RestoreState{}); }
    void clip(const Path& path) override { record(Clip{path}); }
    void fill(const Path& path, const Color& color) override { record(Fill{path, color}); }
    void stroke(const Path& path, const Color& color, double lineWidth) override {
        record(Stroke{path, color, lineWidth});
    }
    void drawLinearGradient(const Rect& rect, const Color& from, const Color& to, double angleDegrees) override {
        record(Gradient{rect, from, to, angleDegrees});
    }
    void drawText(const std::string& text, const TextStyle& style, Point origin) override {
        record(Text{text, style, origin});
    }
    void drawImage(const Image& image, const Rect& rect, double fraction) override {
        record(ImageDraw{image, rect, fraction});
    }

protected:
    virtual void record(Operation operation) = 0;
};

}  // namespace tavi
