#pragma once

#include <QImage>
#include <functional>
#include <optional>
#include <string>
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
class QtPrefixReusingCanvas : public OperationCanvas {
public:
    // Clears `image` and draws one frame on it with `draw`. The image keeps its size between
    // frames; another size starts afresh.
    void drawFrame(QImage& image, double viewHeight, const std::function<void(Canvas&)>& draw);

    // Operations of the last frame that came from the kept copy rather than being drawn.
    std::size_t reusedOperations() const { return reused_; }

    bool hasFont(const std::string& postScriptName, double size) override;
    Size measureText(const std::string& text, const TextStyle& style) override;
    Color labelColor() const override;
    Color secondaryLabelColor() const override;

protected:
    void record(Operation operation) override;

private:
    void catchUp(std::size_t count);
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
