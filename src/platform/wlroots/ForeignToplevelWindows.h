#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/FrontWindowSource.h"

struct zwlr_foreign_toplevel_handle_v1;
struct zwlr_foreign_toplevel_manager_v1;

namespace tavi {

class WaylandConnection;

// The window in front as a wlroots compositor lists its windows through foreign toplevel
// management (version 3): native Wayland windows and XWayland's alike. The front window is the
// toplevel that was activated; its class is its app id (an X11 window's class), activating it
// again asks the compositor to, and it is open until the compositor says it closed.
class ForeignToplevelWindows : public FrontWindowSource {
public:
    // Null when the compositor does not offer the toplevel manager to this client.
    static std::unique_ptr<ForeignToplevelWindows> create(std::shared_ptr<WaylandConnection> connection);
    ~ForeignToplevelWindows() override;
    ForeignToplevelWindows(const ForeignToplevelWindows&) = delete;
    ForeignToplevelWindows& operator=(const ForeignToplevelWindows&) = delete;

    std::optional<std::uint64_t> frontWindow() override;
    // The activated toplevel's app id.
    std::optional<std::string> frontWindowClass() override;
    // Returns before the compositor has done it; nothing happens for a toplevel that closed.
    void activate(std::uint64_t window) override;
    bool hasWindow(std::uint64_t window) override;

private:
    struct Toplevel {
        ForeignToplevelWindows* owner = nullptr;
        std::uint64_t id = 0;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        std::string appId;
        bool activated = false;
        // As the events arrive; applied at done.
        std::string pendingAppId;
        bool pendingActivated = false;
    };

    ForeignToplevelWindows(std::shared_ptr<WaylandConnection> connection, zwlr_foreign_toplevel_manager_v1* manager);
    const Toplevel* find(std::uint64_t id) const;
    const Toplevel* active() const;
    void added(zwlr_foreign_toplevel_handle_v1* handle);
    void closed(Toplevel& toplevel);

    friend struct ForeignToplevelListeners;

    std::shared_ptr<WaylandConnection> connection_;
    zwlr_foreign_toplevel_manager_v1* manager_;
    std::vector<std::unique_ptr<Toplevel>> toplevels_;
    std::uint64_t nextId_ = 1;
};

}  // namespace tavi
