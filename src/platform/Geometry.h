#pragma once

// Points, sizes and rectangles: origin at the bottom left, y up, in points.

namespace tavi {

// Points, origin at the bottom left, y up (global screen and view coordinates alike).
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle by its bottom-left origin and size.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    Point mid() const { return {midX(), midY()}; }
    Size size() const { return {width, height}; }
    // Half-open on the far edges, like a pixel grid: a point on the top or right edge is outside.
    bool contains(Point p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    // Grows (negative d) or shrinks (positive d) every side by d.
    Rect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace tavi
