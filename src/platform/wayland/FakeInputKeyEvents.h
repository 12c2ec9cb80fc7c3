#pragma once

#include <memory>

#include "platform/Events.h"

struct org_kde_kwin_fake_input;

namespace tavi {

class WaylandConnection;

// Frees a fake input object as its bound version requires: with the destroy request from version
// 5 on, by the proxy alone before.
void destroyFakeInput(org_kde_kwin_fake_input* fakeInput);

// Paste keystrokes through KWin's fake input protocol, which KWin offers only to an executable
// whose installed desktop entry lists org_kde_kwin_fake_input under X-KDE-Wayland-Interfaces.
// The protocol is bound and the agent introduced to KWin once, on first use.
class FakeInputKeyEvents : public KeyEvents {
public:
    explicit FakeInputKeyEvents(std::shared_ptr<WaylandConnection> connection);
    ~FakeInputKeyEvents() override;
    FakeInputKeyEvents(const FakeInputKeyEvents&) = delete;
    FakeInputKeyEvents& operator=(const FakeInputKeyEvents&) = delete;

    // Null when the compositor does not offer fake input (version 4 or later, with keys) to this
    // process.
    std::unique_ptr<KeyEventSource> createSource() override;

private:
    std::shared_ptr<WaylandConnection> connection_;
    org_kde_kwin_fake_input* fakeInput_ = nullptr;
};

}  // namespace tavi
