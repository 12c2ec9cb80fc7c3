#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tavi {

// The shake sensitivity; the raw value is what the "shakeMode" setting stores.
enum class ShakeMode : std::int64_t { sensitive = 0, medium = 1, firm = 2 };

inline constexpr std::array<ShakeMode, 3> allShakeModes = {ShakeMode::sensitive, ShakeMode::medium, ShakeMode::firm};

inline std::int64_t rawValue(ShakeMode mode) { return static_cast<std::int64_t>(mode); }

inline std::optional<ShakeMode> shakeModeFromRaw(std::int64_t raw) {
    if (static_cast<std::uint64_t>(raw) > 2) return std::nullopt;
    return static_cast<ShakeMode>(raw);
}

// Least horizontal step per event, in points, that counts towards a stroke.
inline double minStep(ShakeMode mode) {
    switch (mode) {
        case ShakeMode::sensitive: return 2.0;
        case ShakeMode::medium: return 3.0;
        case ShakeMode::firm: return 6.0;
    }
    return 3.0;
}

// Direction reversals within the window that make a shake.
inline std::size_t reversalsNeeded(ShakeMode mode) {
    switch (mode) {
        case ShakeMode::sensitive: return 2;
        case ShakeMode::medium: return 3;
        case ShakeMode::firm: return 4;
    }
    return 3;
}

inline std::string title(ShakeMode mode) {
    switch (mode) {
        case ShakeMode::sensitive: return "ไว (สะบัดเบาๆ)";
        case ShakeMode::medium: return "กลาง";
        case ShakeMode::firm: return "หนืด (กันเด้งเอง)";
    }
    return {};
}

}  // namespace tavi
