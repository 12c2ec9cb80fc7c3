#pragma once

#include <memory>

#include "platform/Events.h"

struct org_kde_kwin_fake_input;

namespace tavi {

class SeatKeymap;
class WaylandConnection;

// Paste keystrokes through KWin's fake input protocol, which KWin offers only to an executable
// whose installed desktop entry lists org_kde_kwin_fake_input under X-KDE-Wayland-Interfaces.
// The protocol is bound and the agent introduced to KWin once, on first use; the keymap is
// followed from the start.
class FakeInputKeyEvents : public KeyEvents {
public:
    explicit FakeInputKeyEvents(std::shared_ptr<WaylandConnection> connection);
    ~FakeInputKeyEvents() override;
    FakeInputKeyEvents(const FakeInputKeyEvents&) = delete;
    FakeInputKeyEvents& operator=(const FakeInputKeyEvents&) = delete;

    // Null when the compositor does not offer fake input (version 4, with keys) to this process.
    std::unique_ptr<KeyEventSource> createSource() override;

private:
    std::shared_ptr<WaylandConnection> connection_;
    // The keymap the shortcuts' keys are looked up in; outlives the sources, which the core drops
    // after each paste.
    std::unique_ptr<SeatKeymap> seat_;
    org_kde_kwin_fake_input* fakeInput_ = nullptr;
};

}  // namespace tavi
