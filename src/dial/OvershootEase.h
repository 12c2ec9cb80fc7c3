#pragma once

namespace tavi {

// An ease-out with overshoot over 0..1: 0 at 0, 1 at 1, rising to about 1.136 near 0.55.
inline double overshootEase(double x) {
    const double u = x - 1;
    return 1 + u * u * (3.041896 * u + 2.041896);
}

}  // namespace tavi
