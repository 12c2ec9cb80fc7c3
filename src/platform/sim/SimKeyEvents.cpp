/*
 * Creates key event sources that log posted events instead of sending them. Sources write to their
 * creator's counters and log, so it must outlive them.
 */
#include "platform/sim/SimKeyEvents.h"

namespace tavi {
namespace {

class SimKeyEventSource : public KeyEventSource {
public:
    explicit SimKeyEventSource(SimKeyEvents& owner, MainQueue& clock) : owner_(owner), clock_(clock) {
        ++owner_.sourcesCreated;
        ++owner_.liveSources;
    }
    ~SimKeyEventSource() override { --owner_.liveSources; }

    std::optional<KeyEvent> createKeyEvent(int virtualKey, bool keyDown) override {
        // Separate flags let a press succeed while its release fails.
        if (keyDown ? owner_.failKeyDown : owner_.failKeyUp) return std::nullopt;
        // Modifiers are copied now; changing `heldFlags` later leaves this event alone.
        return KeyEvent{virtualKey, keyDown, owner_.heldFlags};
    }
    // Stamped with the time of posting, not of creation.
    void post(const KeyEvent& event) override { owner_.posted.push_back({clock_.now(), event}); }

private:
    SimKeyEvents& owner_;
    MainQueue& clock_;
};

}  // namespace

std::unique_ptr<KeyEventSource> SimKeyEvents::createSource() {
    if (failSource) return nullptr;
    return std::make_unique<SimKeyEventSource>(*this, clock_);
}

}  // namespace tavi
