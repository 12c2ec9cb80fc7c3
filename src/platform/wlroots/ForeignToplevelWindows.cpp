/*
 * Keeps a list of the compositor's toplevels up to date from its events and answers from that list
 * which window is in front. The manager's event adds an entry; the entry's own events fill its
 * pending fields, done makes them current, and closed removes it. Callers get a number instead of
 * a pointer, so a window that has since closed is simply not found. The list changes only while
 * the connection dispatches events, which create and hasWindow bring about themselves with a
 * roundtrip.
 */
#include "platform/wlroots/ForeignToplevelWindows.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "platform/wayland/WaylandConnection.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace tavi {
namespace {

// Version 3 adds only the parent event, which the agent ignores; 2 serves as well.
constexpr std::uint32_t managerVersion = 3;

}  // namespace

// The data pointer differs between the two tables: an entry of the list for a handle's events, the
// ForeignToplevelWindows for the manager's. Both tables are static because libwayland keeps their
// address instead of a copy.
struct ForeignToplevelListeners {
    using Toplevel = ForeignToplevelWindows::Toplevel;
    static Toplevel& of(void* data) { return *static_cast<Toplevel*>(data); }

    // Ignored events still need an empty function: libwayland aborts when an event arrives for a
    // null slot.
    static constexpr zwlr_foreign_toplevel_handle_v1_listener handle = {
        .title = [](void*, zwlr_foreign_toplevel_handle_v1*, const char*) {},
        .app_id = [](void* data, zwlr_foreign_toplevel_handle_v1*,
                     const char* appId) { of(data).pendingAppId = appId ? appId : ""; },
        .output_enter = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
        .output_leave = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
        .state =
            [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
                // The event carries the full set of states, so a list without the activated value
                // means the window lost it.
                bool activated = false;
                const auto* values = static_cast<const std::uint32_t*>(states->data);
                // The array's size is in bytes: 8 bytes hold two states.
                for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i)
                    activated |= values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
                of(data).pendingActivated = activated;
            },
        .done =
            [](void* data, zwlr_foreign_toplevel_handle_v1*) {
                Toplevel& toplevel = of(data);
                // The pending values stay after the copy, so a done that follows a change of state
                // alone keeps the app id. For the same reason the loop below clears the others'
                // pending flag too; otherwise a later done for a changed title would make the old
                // window active again.
                toplevel.appId = toplevel.pendingAppId;
                toplevel.activated = toplevel.pendingActivated;
                // One toplevel is activated at a time; the compositor's word for the newly
                // activated one may come before the old one's.
                if (toplevel.activated)
                    for (auto& other : toplevel.owner->toplevels_)
                        if (other.get() != &toplevel) other->activated = other->pendingActivated = false;
            },
        .closed = [](void* data, zwlr_foreign_toplevel_handle_v1*) { of(data).owner->closed(of(data)); },
        .parent = [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
    };

    static constexpr zwlr_foreign_toplevel_manager_v1_listener manager = {
        .toplevel =
            [](void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
                static_cast<ForeignToplevelWindows*>(data)->added(handle);
            },
        .finished =
            [](void* data, zwlr_foreign_toplevel_manager_v1* manager) {
                auto* workspace = static_cast<ForeignToplevelWindows*>(data);
                // The compositor has let the manager go: only the client's object is left.
                wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager));
                // Keeps the destructor from destroying the manager twice. The toplevels already
                // listed stay, with their own handles.
                workspace->manager_ = nullptr;
            },
    };
};

std::unique_ptr<ForeignToplevelWindows> ForeignToplevelWindows::create(std::shared_ptr<WaylandConnection> connection) {
    auto* manager =
        connection->bind<zwlr_foreign_toplevel_manager_v1>(zwlr_foreign_toplevel_manager_v1_interface, managerVersion);
    if (!manager) return nullptr;
    // The constructor sets the listener, which must be there before the roundtrip brings the first
    // events. The connection has been moved by then, hence the access through the new object.
    std::unique_ptr<ForeignToplevelWindows> workspace(new ForeignToplevelWindows(std::move(connection), manager));
    // The toplevels there are now and their states.
    workspace->connection_->roundtrip();
    return workspace;
}

ForeignToplevelWindows::ForeignToplevelWindows(std::shared_ptr<WaylandConnection> connection,
                                               zwlr_foreign_toplevel_manager_v1* manager)
    : connection_(std::move(connection)), manager_(manager) {
    // The listener holds this address, so the object must stay where it is; it lives behind a
    // unique_ptr and cannot be copied.
    zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &ForeignToplevelListeners::manager, this);
}

ForeignToplevelWindows::~ForeignToplevelWindows() {
    for (auto& toplevel : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    // stop asks for a finished event that nobody will read: the object just goes.
    if (manager_) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager_));
    // Destroying a handle queues a request, which this sends; wl_proxy_destroy on the manager
    // tells the compositor nothing.
    connection_->flush();
}

void ForeignToplevelWindows::added(zwlr_foreign_toplevel_handle_v1* handle) {
    auto toplevel = std::make_unique<Toplevel>();
    toplevel->owner = this;
    // Numbers count up from 1 and are not given again, so an old one cannot come to mean a newer
    // window.
    toplevel->id = nextId_++;
    toplevel->handle = handle;
    // The entry has its own allocation, so this pointer stays good when the vector grows or the
    // unique_ptr moves.
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &ForeignToplevelListeners::handle, toplevel.get());
    toplevels_.push_back(std::move(toplevel));
}

void ForeignToplevelWindows::closed(Toplevel& toplevel) {
    zwlr_foreign_toplevel_handle_v1_destroy(toplevel.handle);
    // This frees the entry, and the reference is dead afterwards. If it was the activated one, no
    // window is in front until a done names another.
    std::erase_if(toplevels_, [&toplevel](const auto& each) { return each.get() == &toplevel; });
}

const ForeignToplevelWindows::Toplevel* ForeignToplevelWindows::find(std::uint64_t id) const {
    const auto it = std::find_if(toplevels_.begin(), toplevels_.end(), [id](const auto& t) { return t->id == id; });
    return it == toplevels_.end() ? nullptr : it->get();
}

const ForeignToplevelWindows::Toplevel* ForeignToplevelWindows::active() const {
    // The done handler leaves at most one entry activated, so the first match is the one.
    const auto it = std::find_if(toplevels_.begin(), toplevels_.end(), [](const auto& t) { return t->activated; });
    return it == toplevels_.end() ? nullptr : it->get();
}

std::optional<std::uint64_t> ForeignToplevelWindows::frontWindow() {
    const Toplevel* toplevel = active();
    if (!toplevel) return std::nullopt;
    return toplevel->id;
}

std::optional<std::string> ForeignToplevelWindows::frontWindowClass() {
    const Toplevel* toplevel = active();
    if (!toplevel) return std::nullopt;
    // An activated window without an app id gives an empty string, not nullopt.
    return toplevel->appId;
}

void ForeignToplevelWindows::activate(std::uint64_t window) {
    const Toplevel* toplevel = find(window);
    wl_seat* seat = connection_->seat();
    if (!toplevel || !seat || connection_->isLost()) return;
    // The list is not touched here: the window counts as in front once the compositor's state and
    // done events arrive.
    zwlr_foreign_toplevel_handle_v1_activate(toplevel->handle, seat);
    connection_->flush();
}

bool ForeignToplevelWindows::hasWindow(std::uint64_t window) {
    // What the compositor said meanwhile, a close included.
    connection_->roundtrip();
    // Looked up after the roundtrip, which may have freed entries; a pointer found before it could
    // dangle.
    return find(window) != nullptr;
}

}  // namespace tavi
