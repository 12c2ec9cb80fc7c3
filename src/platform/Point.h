#pragma once

namespace tavi {

// Points, origin at the bottom left, y up (global screen and view coordinates alike).
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace tavi
