#pragma once

#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/Drawing.h"

namespace tavi {

// A canvas that records every operation with its numbers, measures text by a fixed rule and
// knows a configurable set of installed typefaces, so tests can check what a view draws.
class RecordingCanvas : public Canvas {
public:
    struct SaveState {};
    struct RestoreState {};
    struct Clip {
        Path path;
    };
    struct Fill {
        Path path;
        Color color;
    };
    struct Stroke {
        Path path;
        Color color;
        double lineWidth;
    };
    struct Gradient {
        Rect rect;
        Color from;
        Color to;
        double angleDegrees;
    };
    struct Text {
        std::string text;
        TextStyle style;
        Point origin;
        Size size;  // as measured when drawn
        Point centre() const { return {origin.x + size.width / 2, origin.y + size.height / 2}; }
    };
    struct ImageDraw {
        Image image;
        Rect rect;
        double fraction;
    };
    using Operation = std::variant<SaveState, RestoreState, Clip, Fill, Stroke, Gradient, Text, ImageDraw>;

    // Each character is 0.6 of the font size wide plus the kern, a line 1.2 of the size high;
    // characters are Unicode code points.
    static Size textSize(const std::string& text, const TextStyle& style);

    void saveState() override { operations.emplace_back(SaveState{}); }
    void restoreState() override { operations.emplace_back(RestoreState{}); }
    void clip(const Path& path) override { operations.emplace_back(Clip{path}); }
    void fill(const Path& path, const Color& color) override { operations.emplace_back(Fill{path, color}); }
    void stroke(const Path& path, const Color& color, double lineWidth) override {
        operations.emplace_back(Stroke{path, color, lineWidth});
    }
    void drawLinearGradient(const Rect& rect, const Color& from, const Color& to, double angleDegrees) override {
        operations.emplace_back(Gradient{rect, from, to, angleDegrees});
    }
    bool hasFont(const std::string& postScriptName, double) override {
        return installedFonts.contains(postScriptName);
    }
    Size measureText(const std::string& text, const TextStyle& style) override { return textSize(text, style); }
    void drawText(const std::string& text, const TextStyle& style, Point origin) override {
        operations.emplace_back(Text{text, style, origin, textSize(text, style)});
    }
    void drawImage(const Image& image, const Rect& rect, double fraction) override {
        operations.emplace_back(ImageDraw{image, rect, fraction});
    }
    Color labelColor() const override { return label; }
    Color secondaryLabelColor() const override { return secondaryLabel; }

    // The recorded operations of one kind, in drawing order.
    template <class T> std::vector<T> all() const {
        std::vector<T> found;
        for (const auto& operation : operations) {
            if (auto* op = std::get_if<T>(&operation)) found.push_back(*op);
        }
        return found;
    }
    // The texts drawn, in order.
    std::vector<std::string> texts() const;
    // The first run of `text`, or nullptr.
    const Text* findText(const std::string& text) const;
    // Whether every restore matches an earlier save and none is left open.
    bool statesBalanced() const;

    std::set<std::string> installedFonts;
    Color label{0, 0, 0, 0.85};
    Color secondaryLabel{0, 0, 0, 0.5};
    std::vector<Operation> operations;
};

}  // namespace tavi
