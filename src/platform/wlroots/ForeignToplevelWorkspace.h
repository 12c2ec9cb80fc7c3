#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DesktopServices.h"
#include "platform/qt/QtFileIcons.h"

struct zwlr_foreign_toplevel_handle_v1;
struct zwlr_foreign_toplevel_manager_v1;

namespace tavi {

class WaylandConnection;

// The other applications as a wlroots compositor lists them through foreign toplevel management
// (version 3): native Wayland windows and XWayland's alike. An application is the toplevel that
// was activated; its app id (an X11 window's class) chooses the paste shortcut, activating it
// again asks the compositor to, and it is running until the compositor says it closed.
class ForeignToplevelWorkspace : public Workspace {
public:
    // Null when the compositor does not offer the toplevel manager to this client.
    static std::unique_ptr<ForeignToplevelWorkspace> create(std::shared_ptr<WaylandConnection> connection);
    ~ForeignToplevelWorkspace() override;
    ForeignToplevelWorkspace(const ForeignToplevelWorkspace&) = delete;
    ForeignToplevelWorkspace& operator=(const ForeignToplevelWorkspace&) = delete;

    std::optional<ApplicationHandle> frontmostApplication() override;
    // Returns before the compositor has done it; nothing happens for a toplevel that closed.
    void activate(const ApplicationHandle& application) override;
    bool isRunning(const ApplicationHandle& application) override;
    // Chosen by the activated toplevel's app id (PasteShortcuts).
    PasteShortcut frontmostPasteShortcut() override;
    Image iconForFile(const std::filesystem::path& file) override;
    void openURL(const std::string& url) override;

    // The activated toplevel's app id; empty without one.
    std::string frontmostAppId() const;

private:
    struct Toplevel {
        ForeignToplevelWorkspace* owner = nullptr;
        std::uint64_t id = 0;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        std::string appId;
        bool activated = false;
        // As the events arrive; applied at done.
        std::string pendingAppId;
        bool pendingActivated = false;
    };

    ForeignToplevelWorkspace(std::shared_ptr<WaylandConnection> connection, zwlr_foreign_toplevel_manager_v1* manager);
    const Toplevel* find(std::uint64_t id) const;
    const Toplevel* active() const;
    void added(zwlr_foreign_toplevel_handle_v1* handle);
    void closed(Toplevel& toplevel);

    friend struct ForeignToplevelListeners;

    std::shared_ptr<WaylandConnection> connection_;
    zwlr_foreign_toplevel_manager_v1* manager_;
    std::vector<std::unique_ptr<Toplevel>> toplevels_;
    std::uint64_t nextId_ = 1;
    QtFileIcons icons_;
};

}  // namespace tavi
