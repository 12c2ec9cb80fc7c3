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
    if (matching_) catchUp(current_.size());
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
        catchUp(index);
    }
    execute(current_.back());
}

// Brings the image up to the first `count` operations of this frame, which are those of the
// last frame: from the kept copy when it covers a part of them, else from a cleared image.
// Keeps a new copy at the last point among them where no state is saved, if that reaches
// further.
void QtPrefixReusingCanvas::catchUp(std::size_t count) {
    std::size_t balanced = 0;
    int depth = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::holds_alternative<Save>(current_[i])) ++depth;
        if (std::holds_alternative<Restore>(current_[i])) --depth;
        if (depth == 0) balanced = i + 1;
    }
    std::size_t from = 0;
    if (keptLength_ > 0 && keptLength_ <= count) {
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
        execute(current_[i]);
    }
    if (count == balanced && balanced > keptLength_) keepCopy(balanced);
}

void QtPrefixReusingCanvas::clearImage() {
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->fillRect(QRectF(QPointF(0, 0), image_->deviceIndependentSize()), Qt::transparent);
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void QtPrefixReusingCanvas::keepCopy(std::size_t length) {
    if (kept_.size() != image_->size() || kept_.format() != image_->format()) {
        kept_ = QImage(image_->size(), image_->format());
        kept_.setDevicePixelRatio(image_->devicePixelRatio());
    }
    std::memcpy(kept_.bits(), image_->constBits(), static_cast<std::size_t>(image_->sizeInBytes()));
    keptLength_ = length;
}

void QtPrefixReusingCanvas::execute(const Operation& operation) {
    std::visit(
        [this](const auto& op) {
            using Op = std::decay_t<decltype(op)>;
            if constexpr (std::is_same_v<Op, Save>) canvas_->saveState();
            if constexpr (std::is_same_v<Op, Restore>) canvas_->restoreState();
            if constexpr (std::is_same_v<Op, Clip>) canvas_->clip(op.path);
            if constexpr (std::is_same_v<Op, Fill>) canvas_->fill(op.path, op.color);
            if constexpr (std::is_same_v<Op, Stroke>) canvas_->stroke(op.path, op.color, op.lineWidth);
            if constexpr (std::is_same_v<Op, Gradient>) canvas_->drawLinearGradient(op.rect, op.from, op.to, op.angle);
            if constexpr (std::is_same_v<Op, Text>) canvas_->drawText(op.text, op.style, op.origin);
            if constexpr (std::is_same_v<Op, ImageDraw>) canvas_->drawImage(op.image, op.rect, op.fraction);
        },
        operation);
}

void QtPrefixReusingCanvas::saveState() { record(Save{}); }
void QtPrefixReusingCanvas::restoreState() { record(Restore{}); }
void QtPrefixReusingCanvas::clip(const Path& path) { record(Clip{path}); }
void QtPrefixReusingCanvas::fill(const Path& path, const Color& color) { record(Fill{path, color}); }
void QtPrefixReusingCanvas::stroke(const Path& path, const Color& color, double lineWidth) {
    record(Stroke{path, color, lineWidth});
}
void QtPrefixReusingCanvas::drawLinearGradient(const Rect& rect, const Color& from, const Color& to, double angle) {
    record(Gradient{rect, from, to, angle});
}
void QtPrefixReusingCanvas::drawText(const std::string& text, const TextStyle& style, Point origin) {
    record(Text{text, style, origin});
}
void QtPrefixReusingCanvas::drawImage(const Image& image, const Rect& rect, double fraction) {
    record(ImageDraw{image, rect, fraction});
}

bool QtPrefixReusingCanvas::hasFont(const std::string& postScriptName, double size) {
    return canvas_->hasFont(postScriptName, size);
}
Size QtPrefixReusingCanvas::measureText(const std::string& text, const TextStyle& style) {
    return canvas_->measureText(text, style);
}
Color QtPrefixReusingCanvas::labelColor() const { return canvas_->labelColor(); }
Color QtPrefixReusingCanvas::secondaryLabelColor() const { return canvas_->secondaryLabelColor(); }

}  // namespace tavi
