#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Events.h"

struct org_kde_kwin_fake_input;

namespace tavi {

class SeatKeymap;
class WaylandConnection;

// Frees a fake input object as its bound version requires: with the destroy request from version
// 5 on, by the proxy alone before.
void destroyFakeInput(org_kde_kwin_fake_input* fakeInput);

// Paste keystrokes through KWin's fake input protocol, which KWin offers only to an executable
// whose installed desktop entry lists org_kde_kwin_fake_input under X-KDE-Wayland-Interfaces.
// The protocol is bound and the agent introduced to KWin once, on first use; the keymap is
// followed from the start.
class FakeInputKeyEvents : public KeyEvents {
public:
    // Waits until the user holds no modifier but those of `allowed` (KeyFlag bits), for at most
    // `limit`; returns whether none is held.
    using AwaitModifiersReleased = std::function<bool(std::uint64_t allowed, std::chrono::milliseconds limit)>;

    // KWin 6 lets a device release only the keys it pressed itself, so a modifier the user holds
    // cannot be let go from here: the keystroke waits for the user through
    // `awaitModifiersReleased` (none: it is typed at once).
    explicit FakeInputKeyEvents(std::shared_ptr<WaylandConnection> connection,
                                AwaitModifiersReleased awaitModifiersReleased = {});
    ~FakeInputKeyEvents() override;
    FakeInputKeyEvents(const FakeInputKeyEvents&) = delete;
    FakeInputKeyEvents& operator=(const FakeInputKeyEvents&) = delete;

    // Null when the compositor does not offer fake input (version 4 or later, with keys) to this
    // process.
    std::unique_ptr<KeyEventSource> createSource() override;

private:
    std::shared_ptr<WaylandConnection> connection_;
    // The keymap the shortcuts' keys are looked up in; outlives the sources, which the core drops
    // after each paste.
    std::unique_ptr<SeatKeymap> seat_;
    AwaitModifiersReleased awaitModifiersReleased_;
    org_kde_kwin_fake_input* fakeInput_ = nullptr;
};

}  // namespace tavi
