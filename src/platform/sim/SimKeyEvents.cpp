#include "platform/sim/SimKeyEvents.h"

namespace tavi {
namespace {

class SimKeyEventSource : public KeyEventSource {
public:
    explicit SimKeyEventSource(SimKeyEvents& owner, MainQueue& clock) : owner_(owner), clock_(clock) {}

    std::optional<KeyEvent> createKeyEvent(int virtualKey, bool keyDown) override {
        if (keyDown ? owner_.failKeyDown : owner_.failKeyUp) return std::nullopt;
        return KeyEvent{virtualKey, keyDown, 0};
    }
    void post(const KeyEvent& event) override { owner_.posted.push_back({clock_.now(), event}); }

private:
    SimKeyEvents& owner_;
    MainQueue& clock_;
};

}  // namespace

std::unique_ptr<KeyEventSource> SimKeyEvents::createSource() {
    if (failSource) return nullptr;
    ++sourcesCreated;
    return std::make_unique<SimKeyEventSource>(*this, clock_);
}

}  // namespace tavi
