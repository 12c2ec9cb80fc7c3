#pragma once

#include <cstdint>

namespace tavi {

// The core's virtual key codes and modifier flags; backends translate them to their keyboards.
namespace KeyCode {
inline constexpr int V = 9;
inline constexpr int Escape = 53;
}  // namespace KeyCode

namespace KeyFlag {
// The platform's command modifier: the one that, with V, pastes (Ctrl on Linux).
inline constexpr std::uint64_t Command = 0x100000;
}  // namespace KeyFlag

}  // namespace tavi
