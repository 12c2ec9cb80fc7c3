/*
 * Asks the X server and the window manager about windows, and sends them requests, over the
 * connection Qt already holds. forApplication() is the only way in: it borrows Qt's xcb and Xlib
 * handles and finds the root window, and nothing here closes them. The private helpers turn a name
 * into an atom and an atom into a property or selection owner, each with a round trip and no
 * caching; the public queries are built from them. Missing properties and failed replies come back
 * as an empty optional, which each caller reads in its own way.
 */
#include "platform/x11/X11Windows.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <xcb/xcb.h>

namespace tavi {
namespace {

template <class Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply> ReplyPtr<Reply> owned(Reply* reply) { return ReplyPtr<Reply>(reply, &std::free); }

// The screen Qt opened, by number, with its root window.
std::optional<std::pair<int, xcb_window_t>> defaultScreen(QNativeInterface::QX11Application& x11) {
    // Xlib knows the default screen's number but xcb lists only the roots in order, so the number
    // is matched by counting through them.
    const int number = DefaultScreen(x11.display());
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x11.connection()));
    for (int i = 0; it.rem; xcb_screen_next(&it), ++i)
        if (i == number) return std::pair{i, it.data->root};
    return std::nullopt;
}

}  // namespace

std::optional<X11Windows> X11Windows::forApplication() {
    // There is no qGuiApp before the application object exists, and the native interface is null
    // when Qt runs on another platform such as Wayland.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !x11->display()) return std::nullopt;
    auto screen = defaultScreen(*x11);
    if (!screen) return std::nullopt;
    return X11Windows(x11->connection(), x11->display(), screen->second, screen->first);
}

X11Windows::X11Windows(xcb_connection_t* connection, Display* display, std::uint32_t root, int screen)
    : connection_(connection), display_(display), root_(root), screen_(screen) {}

std::uint32_t X11Windows::atom(const std::string& name) const {
    auto reply = owned(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
}

std::optional<std::uint32_t> X11Windows::windowProperty(std::uint32_t window, const std::string& name) const {
    auto reply = owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom(name), XCB_ATOM_WINDOW, 0, 1), nullptr));
    // An unset property has format 0, and one of another type comes back with an empty value, so
    // both end here.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
    const std::uint32_t value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    if (value == XCB_WINDOW_NONE) return std::nullopt;
    return value;
}

std::optional<std::vector<std::uint32_t>> X11Windows::windowListProperty(std::uint32_t window,
                                                                         const std::string& name) const {
    // Counted in 32-bit units, so up to 65536 windows; a longer list would be cut off there.
    constexpr std::uint32_t mostWindows = 1 << 16;
    auto reply = owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom(name), XCB_ATOM_WINDOW, 0, mostWindows), nullptr));
    // The type has to be checked because an empty list is a valid answer: a property of another
    // type also arrives with no value and would otherwise pass for a list without windows.
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_WINDOW) return std::nullopt;
    const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes make three windows.
    return std::vector<std::uint32_t>(first, first + xcb_get_property_value_length(reply.get()) / 4);
}

bool X11Windows::exists(std::uint32_t window) const {
    xcb_generic_error_t* error = nullptr;
    auto reply =
        owned(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), &error));
    // A window that has gone gives a null reply and an error that belongs to the caller; freeing
    // null when there was none does nothing.
    std::free(error);
    return reply != nullptr;
}

// WM_CLASS holds two strings, each ended by a NUL: the instance name, then the class.
std::optional<std::string> X11Windows::windowClass(std::uint32_t window) const {
    // In 32-bit units, so at most 1024 bytes are read.
    constexpr std::uint32_t longestInLongs = 256;
    auto reply = owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, longestInLongs),
        nullptr));
    if (!reply || reply->format != 8) return std::nullopt;
    const std::string value(static_cast<const char*>(xcb_get_property_value(reply.get())),
                            static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    const std::size_t instanceEnd = value.find('\0');
    if (instanceEnd == std::string::npos) return std::nullopt;
    // For "xterm", NUL, "XTerm", NUL the ends are 5 and 11, so the result is the 5 characters from
    // 6 on. If the last NUL is missing, the class runs to the end of the value.
    const std::size_t classEnd = value.find('\0', instanceEnd + 1);
    return value.substr(instanceEnd + 1,
                        classEnd == std::string::npos ? std::string::npos : classEnd - instanceEnd - 1);
}

bool X11Windows::isOpenClient(std::uint32_t window) const {
    if (!exists(window)) return false;
    const auto clients = windowListProperty(root_, "_NET_CLIENT_LIST");
    // Without a client list, existing is enough; with a list, even an empty one, the window has to
    // be in it.
    return !clients || std::find(clients->begin(), clients->end(), window) != clients->end();
}

// A window manager that exits leaves its properties on the root behind; its check window does
// not outlive it.
bool X11Windows::windowManagerRunning() const {
    auto check = windowProperty(root_, "_NET_SUPPORTING_WM_CHECK");
    return check && exists(*check);
}

std::optional<std::uint32_t> X11Windows::activeWindow() const {
    // Checked first, because the active window left on the root by a manager that has exited would
    // still read as current.
    if (!windowManagerRunning()) return std::nullopt;
    return windowProperty(root_, "_NET_ACTIVE_WINDOW");
}

void X11Windows::activate(std::uint32_t window) const {
    if (!windowManagerRunning() || !exists(window)) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2;  // source indication: a pager, which window managers obey
    message.data.data32[1] = XCB_CURRENT_TIME;
    message.data.data32[2] = XCB_WINDOW_NONE;
    // Sent to the root with the substructure masks, which is how the window manager receives it.
    // This only asks: whether and when the window becomes active is up to the manager.
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
}

std::uint32_t X11Windows::screenSelection(const std::string& prefix) const {
    // On screen 0, "_NET_WM_CM_S" becomes "_NET_WM_CM_S0".
    return atom(prefix + std::to_string(screen_));
}

std::optional<std::uint32_t> X11Windows::selectionOwner(std::uint32_t selection) const {
    auto reply =
        owned(xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection), nullptr));
    // Keeps a failed query apart from a selection nobody owns, which is returned as
    // XCB_WINDOW_NONE.
    if (!reply) return std::nullopt;
    return reply->owner;
}

bool X11Windows::compositorRunning() const {
    const auto owner = selectionOwner(screenSelection("_NET_WM_CM_S"));
    return owner && *owner != XCB_WINDOW_NONE;
}

// Under a server grab, so two agents starting together cannot both see the selection free.
bool X11Windows::screenSelectionOwned(const std::string& prefix) const {
    // A plain query that takes no grab, so the answer can be out of date once returned;
    // claimScreenSelection() tests and takes in one step.
    const auto owner = selectionOwner(screenSelection(prefix));
    return owner && *owner != XCB_WINDOW_NONE;
}

bool X11Windows::claimScreenSelection(const std::string& prefix) const {
    const std::uint32_t selection = screenSelection(prefix);
    // Other clients' requests wait until the ungrab, so nobody can take the selection between the
    // query and the claim.
    xcb_grab_server(connection_);
    const auto owner = selectionOwner(selection);
    // A failed query does not count as free. After a successful claim the owner is our own window,
    // so a second call returns false too.
    const bool free = owner && *owner == XCB_WINDOW_NONE;
    if (free) {
        // A selection needs a window as its owner. This one is never mapped and is not destroyed
        // here, since destroying it would give the selection up.
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection_, window, selection, XCB_CURRENT_TIME);
    }
    xcb_ungrab_server(connection_);
    // Without the flush the ungrab could stay in the output buffer while the server kept other
    // clients waiting.
    xcb_flush(connection_);
    return free;
}

// Qt selects XInput 2 pointer events on its windows (for its devices, which it picks), and those
// take the place of the core ones: the core mask loses its pointer events too, or the server would
// send those instead.
void X11Windows::selectOnlyButtonEvents(std::uint32_t window) const {
    int count = 0;
    if (XIEventMask* masks = XIGetSelectedEvents(display_, window, &count)) {
        // One entry for each device selected on. XI_Leave is 8, so its bit lies in the second
        // byte, and a mask one byte long has no place for it; the length test keeps the clearing
        // inside the mask.
        for (int i = 0; i < count; ++i)
            for (int type : {XI_Motion, XI_Enter, XI_Leave})
                if (masks[i].mask_len > type / 8) XIClearMask(masks[i].mask, type);
        XISelectEvents(display_, window, masks, count);
        XFree(masks);
    }
    XFlush(display_);

    auto attributes =
        owned(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
    if (!attributes) return;
    const std::uint32_t pointerEvents = XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_POINTER_MOTION_HINT |
                                        XCB_EVENT_MASK_BUTTON_MOTION | XCB_EVENT_MASK_BUTTON_1_MOTION |
                                        XCB_EVENT_MASK_BUTTON_2_MOTION | XCB_EVENT_MASK_BUTTON_3_MOTION |
                                        XCB_EVENT_MASK_BUTTON_4_MOTION | XCB_EVENT_MASK_BUTTON_5_MOTION |
                                        XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
    // The change replaces this client's whole mask, so it starts from the present one and keeps
    // key, button, exposure and other events selected.
    const std::uint32_t events = attributes->your_event_mask & ~pointerEvents;
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &events);
    xcb_flush(connection_);
}

}  // namespace tavi
