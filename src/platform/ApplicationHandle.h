#pragma once

#include <cstdint>

namespace tavi {

// A running application as the workspace names it; stays valid for activation after it quits.
struct ApplicationHandle {
    std::uint64_t id = 0;
    friend bool operator==(const ApplicationHandle&, const ApplicationHandle&) = default;
};

}  // namespace tavi
