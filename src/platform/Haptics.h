#pragma once

namespace tavi {

enum class HapticPattern { Generic = 0, Alignment = 1, LevelChange = 2 };
enum class HapticTime { Default = 0, Now = 1, DrawCompleted = 2 };

// Haptic taps; a performer without hardware does nothing.
class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void perform(HapticPattern pattern, HapticTime time) = 0;
};

}  // namespace tavi
