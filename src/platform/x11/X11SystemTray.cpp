/*
 * Follows the system tray of one X screen and reports when its look may have changed. The
 * constructor connects, interns the atoms and finds the current tray through watchManager(); from
 * then on the socket notifier runs readEvents(), which picks out the events that matter and
 * restarts settle_, whose timeout calls onChange_. foreground() and grab() ask the server afresh
 * at each call, so whoever hears onChange_ has to query again. When connecting fails, connection_
 * stays null, no notifier is made, and both return empty results.
 */
#include "platform/x11/X11SystemTray.h"

#include <QSocketNotifier>
#include <cstdlib>
#include <string>

#include <xcb/xcb.h>

namespace tavi {
namespace {

template <class Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;
// The caller of an xcb reply function must free the reply; a null reply makes an empty pointer,
// which frees nothing.
template <class Reply> ReplyPtr<Reply> owned(Reply* reply) { return ReplyPtr<Reply>(reply, &std::free); }

// Trays repaint, and hand the icon its place, a moment after they announce themselves.
constexpr int settleMs = 300;

}  // namespace

X11SystemTray::X11SystemTray(std::function<void()> onChange) : onChange_(std::move(onChange)) {
    settle_.setSingleShot(true);
    settle_.setInterval(settleMs);
    QObject::connect(&settle_, &QTimer::timeout, [this] { onChange_(); });

    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection_)) {
        // xcb_connect returns an object even when it fails, and that object still has to be
        // released. The null pointer is what the other methods test for.
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; it.rem && i < screenNumber; ++i) xcb_screen_next(&it);
    root_ = it.data->root;
    selection_ = atom(("_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber)).c_str());
    colors_ = atom("_NET_SYSTEM_TRAY_COLORS");
    manager_ = atom("MANAGER");
    rootPixmap_ = atom("_XROOTPMAP_ID");
    setRootPixmap_ = atom("ESETROOT_PMAP_ID");

    // A new tray announces itself with a MANAGER message to the root, sent for StructureNotify.
    const std::uint32_t rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Selected before watchManager() looks for an owner, so a tray that starts between the two
    // steps is still announced by its MANAGER message.
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootEvents);
    watchManager();
    xcb_flush(connection_);

    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
}

X11SystemTray::~X11SystemTray() {
    // The notifier watches the connection's descriptor, so it has to go before xcb_disconnect
    // closes that descriptor.
    notifier_.reset();
    if (connection_) xcb_disconnect(connection_);
}

std::uint32_t X11SystemTray::atom(const char* name) {
    auto reply = owned(xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(name)), name),
        nullptr));
    return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
}

void X11SystemTray::watchManager() {
    auto owner =
        owned(xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_), nullptr));
    managerWindow_ = owner ? owner->owner : std::uint32_t(XCB_WINDOW_NONE);
    if (managerWindow_ == XCB_WINDOW_NONE) return;
    // Property changes bring new colours; structure events tell of the tray moving, resizing or
    // being destroyed.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Checked, so a tray that has already gone is an error reply here rather than an event.
    std::free(xcb_request_check(
        connection_, xcb_change_window_attributes_checked(connection_, managerWindow_, XCB_CW_EVENT_MASK, &events)));
}

void X11SystemTray::readEvents() {
    bool changed = false;
    while (auto event = owned(xcb_poll_for_event(connection_))) {
        // The top bit marks events made with SendEvent, as the MANAGER message is: 161 & 0x7f
        // gives 33, XCB_CLIENT_MESSAGE.
        switch (event->response_type & 0x7f) {
            case XCB_CLIENT_MESSAGE: {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
                // The second data word names the selection that was taken, so managers of other
                // selections are passed over.
                if (message->type == manager_ && message->data.data32[1] == selection_) {
                    watchManager();
                    changed = true;
                }
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
                changed |=
                    (property->window == managerWindow_ && property->atom == colors_) ||
                    (property->window == root_ && (property->atom == rootPixmap_ || property->atom == setRootPixmap_));
                break;
            }
            case XCB_DESTROY_NOTIFY:
                if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get())->window == managerWindow_) {
                    // Forgotten here, so foreground() answers nothing until a new tray is found.
                    managerWindow_ = XCB_WINDOW_NONE;
                    changed = true;
                }
                break;
            case XCB_CONFIGURE_NOTIFY:
                changed |= reinterpret_cast<const xcb_configure_notify_event_t*>(event.get())->window == managerWindow_;
                break;
            default: break;
        }
    }
    // Each start puts the timer back to its full 300 ms, so events at 0, 100 and 250 ms give a
    // single onChange_ at 550 ms.
    if (changed) settle_.start();
    // A broken connection leaves its descriptor readable, and the notifier would fire without end.
    if (xcb_connection_has_error(connection_)) notifier_->setEnabled(false);
}

std::optional<QColor> X11SystemTray::foreground() {
    if (!connection_ || managerWindow_ == XCB_WINDOW_NONE) return std::nullopt;
    auto reply = owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, managerWindow_, colors_, XCB_ATOM_CARDINAL, 0, 12), nullptr));
    // Foreground, error, warning and success colours, each as red, green and blue in 16 bits.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 12) return std::nullopt;
    // Only the first three of the twelve requested values are used, so a reply of 12 bytes is
    // enough.
    const auto* rgb = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return QColor::fromRgba64(std::uint16_t(rgb[0]), std::uint16_t(rgb[1]), std::uint16_t(rgb[2]));
}

QImage X11SystemTray::grab(const QRect& rect) {
    if (!connection_ || rect.isEmpty()) return {};
    auto reply = owned(xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, std::int16_t(rect.x()), std::int16_t(rect.y()),
                      std::uint16_t(rect.width()), std::uint16_t(rect.height()), ~0u),
        nullptr));
    // 24- and 32-bit screens give 32 bits a pixel, blue first; other depths are left out.
    if (!reply || reply->depth < 24 || xcb_get_image_data_length(reply.get()) < 4 * rect.width() * rect.height())
        return {};
    const QImage view(xcb_get_image_data(reply.get()), rect.width(), rect.height(), 4 * rect.width(),
                      QImage::Format_RGB32);
    // The view only borrows the reply's memory, which is freed on return; the copy owns its
    // pixels.
    return view.copy();
}

}  // namespace tavi
