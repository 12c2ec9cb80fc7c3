#pragma once

#include <QGuiApplication>
#include <QPalette>
#include <vector>

#include "platform/Drawing.h"

class QPainter;
class QPointF;
class QRectF;

namespace tavi {

// The canvas on a QPainter. It is told the view's height, to flip the view's points to the
// painter's (QtScreenCoordinates). Sizes stay in points: the painter's device scales them to
// pixels by its device pixel ratio.
class QtPainterCanvas : public Canvas {
public:
    QtPainterCanvas(QPainter& painter, double viewHeight, QPalette palette = QGuiApplication::palette());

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
    QPointF toQt(Point p) const;
    QRectF toQt(const Rect& r) const;
    void drawPath(const Path& path);
    void applyPendingClip();

    // The clips in effect, and the last one, which the painter may not have yet: an image drawn
    // right after its own rounded clip, as its only one, is drawn already cut (QtRoundedImages)
    // and the painter never needs that clip.
    struct Clips {
        int count = 0;
        Path last;
        bool pending = false;
    };

    QPainter& painter_;
    double height_;
    QPalette palette_;
    Clips clips_;
    std::vector<Clips> savedClips_;
};

}  // namespace tavi
