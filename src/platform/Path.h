#pragma once

#include "platform/Point.h"
#include "platform/Rect.h"

namespace tavi {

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

}  // namespace tavi
