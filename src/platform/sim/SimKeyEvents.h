#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Events.h"
#include "platform/MainQueue.h"

namespace tavi {

// Keeps a log of posted key events with their virtual times; can be told to fail.
class SimKeyEvents : public KeyEvents {
public:
    explicit SimKeyEvents(MainQueue& clock) : clock_(clock) {}

    struct Posted {
        TimePoint time;
        KeyEvent event;
    };

    std::unique_ptr<KeyEventSource> createSource() override;

    // Modifiers the user holds: a new event starts out with them, as on a real keyboard.
    std::uint64_t heldFlags = 0;
    bool failSource = false;
    bool failKeyDown = false;
    bool failKeyUp = false;
    int sourcesCreated = 0;
    int liveSources = 0;  // created and not yet destroyed
    std::vector<Posted> posted;

private:
    MainQueue& clock_;
};

}  // namespace tavi
