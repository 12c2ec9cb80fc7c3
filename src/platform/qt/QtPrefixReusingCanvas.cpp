/*
 * Compares each recorded operation with the one at the same position in the last frame and paints
 * nothing while they agree. The first difference, or the end of the frame, calls catchUp to paint
 * the matched run; after that each operation is replayed as it arrives. The painter, image and
 * inner canvas are set only while drawFrame runs, so recording and measuring are possible only
 * from its draw callback.
 */
#include "platform/qt/QtPrefixReusingCanvas.h"

#include <QPainter>
#include <cstring>

namespace tavi {

void QtPrefixReusingCanvas::drawFrame(QImage& image, double viewHeight, const std::function<void(Canvas&)>& draw) {
    if (image.size() != frameSize_) {
        frameSize_ = image.size();
        last_.clear();
        keptLength_ = 0;
    }
    QPainter painter(&image);
    image_ = &image;
    painter_ = &painter;
    canvas_.emplace(painter, viewHeight);
    matching_ = true;
    reused_ = 0;
    current_.clear();
    draw(*this);
    // A frame that matched throughout, even a shorter or empty one, has painted nothing yet.
    if (matching_) catchUp(current_.size());
    // The canvas holds a reference to the local painter, so it must not outlive this call.
    canvas_.reset();
    painter_ = nullptr;
    image_ = nullptr;
    std::swap(last_, current_);
}

void QtPrefixReusingCanvas::record(Operation operation) {
    current_.push_back(std::move(operation));
    if (matching_) {
        const std::size_t index = current_.size() - 1;
        if (index < last_.size() && current_[index] == last_[index]) return;
        matching_ = false;
        // Catches up to just before the differing operation, which the replay below then draws.
        catchUp(index);
    }
    replay(current_.back(), *canvas_);
}

// Brings the image up to the first `count` operations of this frame, which are those of the
// last frame: from the kept copy when it covers a part of them, else from a cleared image.
// Keeps a new copy at the last point among them where no state is saved, if that reaches
// further.
void QtPrefixReusingCanvas::catchUp(std::size_t count) {
    // A copy holds pixels, not saved painter states, so it may end only where none is open. For
    // fill, save, clip, fill, restore, save, balanced ends at 5.
    std::size_t balanced = 0;
    int depth = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::holds_alternative<SaveState>(current_[i])) ++depth;
        if (std::holds_alternative<RestoreState>(current_[i])) --depth;
        if (depth == 0) balanced = i + 1;
    }
    std::size_t from = 0;
    // A copy longer than the matched run contains operations this frame lacks: with 50 kept and 30
    // matched, the image is cleared and all 30 are replayed.
    if (keptLength_ > 0 && keptLength_ <= count) {
        // Source mode replaces the old pixels even where the copy is transparent; blending would
        // let them show through.
        painter_->setCompositionMode(QPainter::CompositionMode_Source);
        painter_->drawImage(QPointF(0, 0), kept_);
        painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
        from = keptLength_;
        reused_ = keptLength_;
    } else {
        clearImage();
        keptLength_ = 0;
    }
    for (std::size_t i = from; i < count; ++i) {
        if (i == balanced && balanced > keptLength_) keepCopy(balanced);
        replay(current_[i], *canvas_);
    }
    // The loop stops before index count, so a copy that covers the whole run is taken here.
    if (count == balanced && balanced > keptLength_) keepCopy(balanced);
}

void QtPrefixReusingCanvas::clearImage() {
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->fillRect(QRectF(QPointF(0, 0), image_->deviceIndependentSize()), Qt::transparent);
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void QtPrefixReusingCanvas::keepCopy(std::size_t length) {
    // The byte copy below needs a buffer of the same size and format, so a new one is made only
    // when either changes.
    if (kept_.size() != image_->size() || kept_.format() != image_->format()) {
        kept_ = QImage(image_->size(), image_->format());
        kept_.setDevicePixelRatio(image_->devicePixelRatio());
    }
    std::memcpy(kept_.bits(), image_->constBits(), static_cast<std::size_t>(image_->sizeInBytes()));
    keptLength_ = length;
}

// Questions like this go straight to the inner canvas and are not recorded.
bool QtPrefixReusingCanvas::hasFont(const std::string& postScriptName, double size) {
    return canvas_->hasFont(postScriptName, size);
}
Size QtPrefixReusingCanvas::measureText(const std::string& text, const TextStyle& style) {
    return canvas_->measureText(text, style);
}
Color QtPrefixReusingCanvas::labelColor() const { return canvas_->labelColor(); }
Color QtPrefixReusingCanvas::secondaryLabelColor() const { return canvas_->secondaryLabelColor(); }

}  // namespace tavi
