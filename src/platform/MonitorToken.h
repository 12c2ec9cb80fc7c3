#pragma once

#include <cstdint>

namespace tavi {

// Names an installed event monitor, only to hand it back for removal.
struct MonitorToken {
    std::uint64_t id = 0;
    friend bool operator==(const MonitorToken&, const MonitorToken&) = default;
};

}  // namespace tavi
