#pragma once

#include <cstdint>

namespace tavi {

// A synthesized key press or release; `flags` replace whatever modifiers are held.
struct KeyEvent {
    int virtualKey = 0;
    bool keyDown = true;
    std::uint64_t flags = 0;
};

}  // namespace tavi
