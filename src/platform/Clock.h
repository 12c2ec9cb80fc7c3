#pragma once

#include <limits>

namespace tavi {

// Seconds on the platform's monotonic clock.
using TimePoint = double;

// Earlier than any reading of any clock, so `now - distantPast` exceeds every interval.
inline constexpr TimePoint distantPast = -std::numeric_limits<double>::infinity();

}  // namespace tavi
