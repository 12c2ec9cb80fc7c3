#pragma once

#include <QImage>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Drawing.h"
#include "platform/qt/QtPainterCanvas.h"

class QPainter;

namespace tavi {

// Draws frames onto an image through the painter canvas, and skips redrawing the opening run of
// operations that repeats the last frame's: a dial that is open and still starts every frame
// with the same face, ring and tick scale. Those operations are held back while they match; at
// the first one that differs (or at the end of the frame) the image is brought up to date from
// a copy kept from an earlier frame, taken where every saved state was restored, and the rest is
// drawn. The kept pixels were made by exactly those operations on a cleared image, so every
// frame has the pixels that drawing it afresh would give.
class QtPrefixReusingCanvas : public Canvas {
public:
    // Clears `image` and draws one frame on it with `draw`. The image keeps its size between
    // frames; another size starts afresh.
    void drawFrame(QImage& image, double viewHeight, const std::function<void(Canvas&)>& draw);

    // Operations of the last frame that came from the kept copy rather than being drawn.
    std::size_t reusedOperations() const { return reused_; }

    void saveState() override;
    void restoreState() override;
    void clip(const Path& path) override;
    void fill(const Path& path, const Color& color) override;
    void stroke(const Path& path, const Color& color, double lineWidth) override;
    void drawLinearGradient(const Rect& rect, const Color& from, const Color& to, double angleDegrees) override;

    bool hasFont(const std::string& postScriptName, double size) override;
    Size measureText(const std::string& text, const TextStyle& style) override;
    void drawText(const std::string& text, const TextStyle& style, Point origin) override;
    void drawImage(const Image& image, const Rect& rect, double fraction) override;

    Color labelColor() const override;
    Color secondaryLabelColor() const override;

private:
    struct Save {
        friend bool operator==(const Save&, const Save&) = default;
    };
    struct Restore {
        friend bool operator==(const Restore&, const Restore&) = default;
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
        double angle;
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
    using Operation = std::variant<Save, Restore, Clip, Fill, Stroke, Gradient, Text, ImageDraw>;

    void record(Operation operation);
    void catchUp(std::size_t count);
    void execute(const Operation& operation);
    void clearImage();
    void keepCopy(std::size_t length);

    QSize frameSize_;
    QImage* image_ = nullptr;
    QPainter* painter_ = nullptr;
    std::optional<QtPainterCanvas> canvas_;
    bool matching_ = false;
    std::vector<Operation> last_;
    std::vector<Operation> current_;
    QImage kept_;
    std::size_t keptLength_ = 0;
    std::size_t reused_ = 0;
};

}  // namespace tavi
